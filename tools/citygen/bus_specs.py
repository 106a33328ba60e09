"""The two bus models' measures, read by the bodies (buses.py) and by the people who walk to
their doors (people.py)."""


class Spec:
    def __init__(self, **kw):
        self.__dict__.update(kw)


BUS1 = Spec(name="bus1", length=12.0, width=2.55, height=3.1, front=-6.0, wheelbase=5.9, axle=0.2,
            mass=12000, paint="bus1_paint", door_mat="bus1_door", door_z=-4.45, door_w=1.15, max_kmh=62)
BUS2 = Spec(name="bus2", length=12.6, width=2.55, height=3.35, front=-6.4, wheelbase=6.3, axle=0.15,
            mass=13500, paint="bus2_paint", door_mat="bus2_trim", door_z=-4.7, door_w=1.05, max_kmh=58)
