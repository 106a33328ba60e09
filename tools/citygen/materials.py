"""The scene's materials: name -> definition (colour, procedural texture, second colour)."""

FACADES = [
    ("fac_cream", [0.86, 0.79, 0.66, 1], [0.16, 0.24, 0.32, 1]),
    ("fac_terracotta", [0.74, 0.44, 0.33, 1], [0.14, 0.2, 0.28, 1]),
    ("fac_steel", [0.6, 0.66, 0.73, 1], [0.12, 0.2, 0.3, 1]),
    ("fac_white", [0.91, 0.9, 0.86, 1], [0.2, 0.28, 0.36, 1]),
    ("fac_sage", [0.56, 0.62, 0.52, 1], [0.14, 0.2, 0.24, 1]),
    ("fac_ochre", [0.82, 0.63, 0.42, 1], [0.16, 0.22, 0.3, 1]),
    ("fac_rose", [0.8, 0.6, 0.6, 1], [0.15, 0.2, 0.3, 1]),
    ("fac_slate", [0.42, 0.45, 0.5, 1], [0.55, 0.68, 0.8, 1]),
]

CAR_PAINTS = [
    ("car_red", [0.78, 0.12, 0.1, 1]),
    ("car_blue", [0.12, 0.3, 0.7, 1]),
    ("car_white", [0.9, 0.9, 0.88, 1]),
    ("car_black", [0.1, 0.1, 0.12, 1]),
    ("car_green", [0.16, 0.45, 0.3, 1]),
    ("car_silver", [0.62, 0.64, 0.68, 1]),
    ("car_yellow", [0.95, 0.75, 0.12, 1]),
]


def m(color, texture="", color2=None, emissive=0.0, tiling=None):
    d = {"color": color}
    if texture:
        d["texture"] = texture
    if color2:
        d["color2"] = color2
    if emissive:
        d["emissive"] = emissive
    if tiling:
        d["tiling"] = tiling
    return d


def all_materials():
    mats = {
        "grass": m([0.36, 0.55, 0.24, 1], "grass"),
        "road": m([0.23, 0.23, 0.25, 1], "road", [0.95, 0.93, 0.85, 1]),
        "asphalt": m([0.23, 0.23, 0.25, 1], "asphalt", [0.23, 0.23, 0.25, 1]),
        "crossing": m([0.23, 0.23, 0.25, 1], "crossing", [0.95, 0.95, 0.92, 1]),
        "paint_white": m([0.93, 0.93, 0.9, 1]),
        "paint_yellow": m([0.95, 0.78, 0.15, 1]),
        "sidewalk": m([0.72, 0.7, 0.66, 1], "sidewalk", [0.5, 0.48, 0.45, 1]),
        "kerb": m([0.62, 0.61, 0.58, 1]),
        "roof": m([0.35, 0.33, 0.32, 1], "roof"),
        "roof_flat": m([0.4, 0.4, 0.42, 1], "dirt"),
        "trunk": m([0.42, 0.3, 0.2, 1], "wood"),
        "leaves": m([0.3, 0.55, 0.22, 1], "foliage"),
        "leaves_dark": m([0.22, 0.45, 0.2, 1], "foliage"),
        "hedge": m([0.25, 0.48, 0.2, 1], "foliage"),
        "pole": m([0.3, 0.32, 0.35, 1], "metal"),
        "lamp": m([1.0, 0.93, 0.75, 1], emissive=1.0),
        "signal_housing": m([0.12, 0.13, 0.14, 1]),
        "lamp_red": m([1.0, 0.12, 0.08, 1], emissive=1.0),
        "lamp_amber": m([1.0, 0.65, 0.05, 1], emissive=1.0),
        "lamp_green": m([0.15, 1.0, 0.35, 1], emissive=1.0),
        "lamp_off": m([0.2, 0.2, 0.2, 1]),
        "tyre": m([0.09, 0.09, 0.1, 1]),
        "glass": m([0.25, 0.35, 0.45, 1], "glass"),
        "shelter_glass": m([0.6, 0.75, 0.85, 0.45], "glass"),
        # The buses' windscreens are seen through from the cab.
        "windscreen": m([0.35, 0.45, 0.55, 0.35], "glass"),
        "dash": m([0.14, 0.15, 0.17, 1]),
        "dash_top": m([0.08, 0.08, 0.09, 1]),
        "gauge": m([0.15, 0.35, 0.5, 1], emissive=0.3),
        "pillar": m([0.22, 0.23, 0.25, 1]),
        "lining": m([0.78, 0.78, 0.74, 1]),
        "bench": m([0.55, 0.36, 0.2, 1], "wood"),
        "sign_blue": m([0.1, 0.35, 0.75, 1], emissive=0.35),
        "headlight": m([1.0, 0.97, 0.85, 1], emissive=0.8),
        "taillight": m([0.9, 0.1, 0.08, 1], emissive=0.6),
        "hazard": m([1.0, 0.6, 0.05, 1], emissive=1.0),
        "crash": m([1.0, 0.45, 0.1, 0.85], emissive=1.0),
        "chrome": m([0.7, 0.72, 0.75, 1], "metal"),
        "cone": m([0.98, 0.42, 0.08, 1], "stripes", [0.95, 0.95, 0.95, 1]),
        "barrier": m([0.85, 0.12, 0.1, 1], "stripes", [0.95, 0.95, 0.95, 1]),
        "marker_pick": m([0.2, 0.95, 0.4, 0.7], emissive=1.0),
        "marker_drop": m([1.0, 0.7, 0.1, 0.7], emissive=1.0),
        "depot_floor": m([0.3, 0.3, 0.32, 1], "asphalt", [0.3, 0.3, 0.32, 1]),
        "depot_wall": m([0.55, 0.57, 0.6, 1], "metal"),
        "brick": m([0.62, 0.3, 0.22, 1], "brick"),
        "water": m([0.25, 0.45, 0.6, 1], "glass"),
        "dirt": m([0.45, 0.38, 0.3, 1], "dirt"),
        # The buses: bus model 1 (yellow city bus) and 2 (white coach with a red stripe), and
        # their repaints, chosen in the store.
        "bus1_paint": m([0.96, 0.74, 0.1, 1], "livery", [0.12, 0.32, 0.72, 1]),
        "bus1_door": m([0.2, 0.22, 0.25, 1], "metal"),
        "bus1_m_b": m([0.15, 0.55, 0.3, 1], "livery", [0.95, 0.95, 0.9, 1]),
        "bus1_m_d1": m([0.1, 0.35, 0.18, 1], "metal"),
        "bus1_m_b1new": m([0.75, 0.12, 0.14, 1], "livery", [0.98, 0.85, 0.2, 1]),
        "bus1_m_d1new": m([0.45, 0.06, 0.08, 1], "metal"),
        "bus2_paint": m([0.93, 0.93, 0.92, 1], "livery", [0.8, 0.1, 0.12, 1]),
        "bus2_trim": m([0.18, 0.19, 0.22, 1], "metal"),
        "bus2_m_b": m([0.12, 0.3, 0.7, 1], "livery", [0.95, 0.8, 0.15, 1]),
        "bus2_m_bnew": m([0.2, 0.2, 0.22, 1], "livery", [0.3, 0.85, 0.9, 1]),
    }
    for name, c, g in FACADES:
        mats[name] = m(c, "facade", g)
    for name, c in CAR_PAINTS:
        mats[name] = m(c, "metal")
    return mats
