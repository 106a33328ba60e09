"""Writes the game scene (content/scenes/GamePlay.json), its prefabs, the front end's scenes and
the passengers' shared walk times (src/passengers/walks.h).

    python3 tools/citygen/main.py          # regenerate; the output is deterministic
"""
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import buses  # noqa: E402
import city  # noqa: E402
import grid  # noqa: E402
import hud  # noqa: E402
import levels  # noqa: E402
import menu  # noqa: E402
import minimap  # noqa: E402
import people  # noqa: E402
import prefabs  # noqa: E402
from materials import all_materials  # noqa: E402
from util import LAYER_BUS, LAYER_CAMERA, LAYER_GROUND, LAYER_PEOPLE, LAYER_KERB, box_collider, ent, inst, part  # noqa: E402

CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))


def write(path, data):
    text = json.dumps(data, indent=1, separators=(",", ": ")) + "\n"
    with open(path, "w") as f:
        f.write(text)


def gameplay(lv_list):
    n_crowd = 21
    # Crowd spots: on the pavement by the stops the levels use, three to a stop.
    spots = []
    for lv in lv_list:
        for s in (lv.pick, lv.drop):
            if s and len(spots) < n_crowd:
                p, yaw = levels.site_pose(s)
                from util import rotate_y, add
                # Facing the road, a little way behind the shelter.
                for off in ([3.4, 0.15, 2.5], [4.6, 0.15, 4.0], [3.8, 0.15, 6.0]):
                    if len(spots) < n_crowd:
                        spots.append(([round(v, 2) for v in add(p, rotate_y(off, yaw))], round(yaw + 90, 3)))
    crowd_paths = ["/city/crowd/crowd_%d" % i for i in range(n_crowd)]

    rng = random.Random(7)
    shelter_sites = sorted({s for lv in lv_list for s in (lv.pick, lv.drop) if s})
    shelters = []
    shelter_xz = []
    for k, s in enumerate(shelter_sites):
        p, yaw = levels.site_pose(s)
        shelters.append(inst("stop_shelter", "stop%d" % k, p, [0, yaw, 0]))
        from util import rotate_y, add
        q = add(p, rotate_y([4.6, 0, -3.5], yaw))
        shelter_xz.append((q[0], q[2]))

    used = {seg for lv in lv_list for seg in lv.segs}
    free = [s for s in levels.all_sites() if s not in used and (s[1], s[0]) not in used]
    rng.shuffle(free)

    loops = [(0, 0, 2, 2, 4), (2, 2, 4, 4, 4), (1, 1, 3, 3, 3), (0, 2, 1, 4, 2), (3, 0, 4, 2, 2)]
    depot, _ = city.depot()
    mid = city.EXTENT / 2
    ground = ent("ground", layer=LAYER_GROUND, pos=[mid, -0.5, mid + 30],
                 comps=[box_collider([city.EXTENT + 240, 1.0, city.EXTENT + 300])],
                 children=[part("grass", "plane", [0, 0.5, 0], [city.EXTENT + 240, 1, city.EXTENT + 300], ["grass"],
                                shadow=False)])
    city_e = ent("city", children=[
        ground,
        city.streets(),
        ent("blocks", children=[city.block(i, j, rng, shelter_xz) for i in range(grid.BLOCKS) for j in range(grid.BLOCKS)]),
        city.outskirts(rng),
        depot,
        ent("stops", children=shelters),
        city.traffic(rng, loops),
        city.roadworks(free, rng),
        ent("crowd", children=people.crowd(spots)),
        ent("benches", children=people.benches(spots)),
    ])

    lv_entities = [levels.level_entity(lv) for lv in lv_list]
    walk_in, intro_info = people.intro()
    lv_entities[0].setdefault("children", []).append(walk_in)
    starts = [levels.start_entity(lv) for lv in lv_list]
    bus1 = buses.bus(buses.BUS1, crowd_paths, False)
    bus2 = buses.bus(buses.BUS2, crowd_paths, True)
    p0 = starts[0].get("position", [0, 0, 0])
    bus1["position"] = p0
    bus2["position"] = p0

    B1, B2 = "/buses/bus1", "/buses/bus2"
    gp = {
        "type": "GamePlay", "levels": "/levels", "pos": "/pos", "city": "/city",
        "bus1": B1, "bus2": B2,
        "bus1_body": B1 + "/body", "bus1_door1": B1 + "/door/door1", "bus1_door2": B1 + "/door/door2",
        "bus2_body": B2 + "/body", "bus2_door1": B2 + "/door/door1", "bus2_door2": B2 + "/door/door2",
        "bus1_m_b": "bus1_m_b", "bus1_m_d1": "bus1_m_d1", "bus1_m_b1new": "bus1_m_b1new", "bus1_m_d1new": "bus1_m_d1new",
        "bus2_m_b": "bus2_m_b", "bus2_m_bnew": "bus2_m_bnew",
        "canvas": "/canvas", "maincam": B1 + "/maincam", "timer_img": "/HUD/timer_img",
        "drvcanvas": "/drvcanvas", "drvcanvas1": "/drvcanvas1", "sound": "/GamePlay/music",
        "happy_passtxt": "/HUD/passengers/happy_passtxt",
        "time": [levels.time_limit(lv) for lv in lv_list],
        "TimeDisplay": "/HUD/timer_img/TimeDisplay",
        "Total_cointxt": "/HUD/complete/card/coins/Total_cointxt",
        "Total_coinfail": "/HUD/fail/card/coins/Total_coinfail",
        "Total_rewardtxt": "/HUD/complete/card/reward/Total_rewardtxt",
        "complete": "/HUD/complete", "fail": "/HUD/fail", "starik_img": "/HUD/complete/card/starik_img",
        "pause": "/HUD/pause_panel", "joystic_pause": "/HUD/joystic_pause", "Pause_openWorld": "/HUD/Pause_openWorld",
        "btn_open": "/HUD/btn_open", "horn": "/GamePlay/horn",
        "engine_on": "/HUD/engine/engine_on", "engine_of": "/HUD/engine/engine_of",
        "cam": B1 + "/cam", "cam1": B1 + "/cam1",
        # stars by the share of the clock left at the end: two from a fifth, three from two fifths
        "star_time": [0.2, 0.4], "star_row": "/HUD/complete/card/starik_img",
        "reward_sum": "/HUD/complete/card/reward/label",
        "time_txt": "/HUD/complete/card/times/time_txt", "best_txt": "/HUD/complete/card/times/best_txt",
        "relaxed_mark": "/HUD/complete/card/times/relaxed",
    }
    doors = {"type": "Door_Open_Close", "btn_open": "/HUD/btn_open", "btn_close": "/HUD/btn_close"}
    controller = ent("GamePlay", comps=[gp, doors], children=[
        ent("music", comps=[{"type": "SoundSource", "clip": "music", "loop": True, "music": True, "spatial": False,
                             "volume": 0.5}]),
        ent("horn", active=False, comps=[{"type": "SoundSource", "clip": "horn", "loop": True, "spatial": False, "holdsInPause": True}]),
    ])
    scene = {
        "name": "GamePlay",
        # People walk through the kerb walls and into the bus through its body.
        # The camera's own shapes stop nothing.
        "settings": {"physics": {"ignore": [[LAYER_KERB, LAYER_PEOPLE], [LAYER_BUS, LAYER_PEOPLE]] +
                                 [[LAYER_CAMERA, n] for n in range(32)]}},
        "materials": all_materials(),
        "entities": [
            controller,
            city_e,
            ent("buses", children=[bus1, bus2]),
            ent("levels", children=lv_entities),
            ent("pos", children=starts),
            hud.hud(levels.pick_texts(lv_list), levels.drop_texts(lv_list), levels.objectives(lv_list)),
            intro_info,
            minimap.canvas(COVERS),
            minimap.hints_canvas(COVERS, YIELDS),
            hud.on_foot_canvas(),
            hud.driving_canvas("drvcanvas", "drive_controls_0", True),
            hud.driving_canvas("drvcanvas1", "drive_controls_1", False),
        ],
    }
    return scene


# The panels the minimap and the hints hide under.
COVERS = ["/HUD/pause_panel", "/HUD/joystic_pause", "/HUD/Pause_openWorld", "/HUD/complete", "/HUD/fail"]
# what the hint card steps aside for (with bigger text they reach its place beside the road)
YIELDS = ["/HUD/objective", "/HUD/pick_info", "/HUD/drop_info", "/HUD/parking", "/HUD/crash_txt"]


def main():
    lv_list = levels.plan()
    os.makedirs(os.path.join(CONTENT, "prefabs"), exist_ok=True)
    for name, fn in prefabs.ALL.items():
        write(os.path.join(CONTENT, "prefabs", name + ".json"), fn())
    scene = gameplay(lv_list)
    write(os.path.join(CONTENT, "scenes", "GamePlay.json"), scene)
    menu.write_menu(write, CONTENT)
    if os.path.exists(os.path.join(HERE, "frontend_start.py")):
        import frontend_start
        frontend_start.write_startup_scenes(CONTENT)
    with open(os.path.join(HERE, "..", "..", "src", "passengers", "walks.h"), "w") as f:
        f.write(people.walks_header())
    for lv in lv_list:
        print("level %2d: %5.0f m, limit %3d s, pick %s, drop %s" % (
            lv.n, lv.length, levels.time_limit(lv), lv.pick and levels.stop_name(lv.pick), levels.stop_name(lv.drop)))


if __name__ == "__main__":
    main()
