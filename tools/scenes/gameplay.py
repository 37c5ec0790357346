#!/usr/bin/env python3
"""Writes assets/scenes/gameplay.json: the three landscapes with their ramps, props and box anchors,
the level controller, the effect player, the chase camera, the touch controls and the HUD with its
panels. Also writes the box template and the four vehicle templates under assets/templates.

Props, ramps, box anchors, the spawn point and the autopilot's route points name only where they
stand; a SnapToGround component puts each on the terrain the game builds when its landscape is
switched on."""
import json
import math
import os
import random

from scenekit import (anchored, asset, backing, bind, button, comp, frame_counter, image, new_id, obj, rect, ref,
                      reset_ids, stretch, text,
                      write)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "scenes", "gameplay.json")

# Must match game/gameplay/landscape.cpp: the straight's centre line.
STRAIGHT_X = 384.0
SPAWN_Z = 60.0
# The map's size and the drift pad, as game/gameplay/landscape.cpp lays them out.
SIZE = 768.0
PAD_X, PAD_Z, PAD_R = 560.0, 384.0, 45.0


def on_ground(offset=0.0, children=False):
    """Placed on the terrain when its landscape is first switched on: the scene says where, the
    ground says how high. With `children`, each child is placed instead (a route's points). No id:
    nothing refers to it."""
    fields = {"groundLayers": ["Ground"]}
    if offset:
        fields["offset"] = offset
    if children:
        fields["children"] = True
    return {"type": "SnapToGround", "fields": fields}


LANDSCAPES = [
    # name, terrain asset (its relief is the game's own), weather, dust colour
    ("Snow", "landscape:snow", "Snowfall", "#E6EEF5FF"),
    ("Green", "landscape:green", "Pollen", "#8C7A55FF"),
    ("Desert", "landscape:desert", "Blowing Sand", "#D9C29AFF"),
]


LIT = [asset("material:lit")]


def mesh(name, kind, color, position, scale, rotation=None, **props):
    kw = dict(position=position, scale=scale)
    if rotation is not None:
        kw["rotation"] = rotation
    kw.update(props)
    return obj(name, comp("MeshRenderer", mesh=asset("mesh:" + kind), materials=LIT, color=color), **kw)


# ---- jump ramps ----
# A ramp is a run of slabs, each steeper than the last, facing `heading` (degrees about Y, 0 = +Z).
# The last slab's top edge is the lip; the trigger volume starts past it (see ramp()).
RAMPS = [
    # name, x, z of the foot, heading, [(length, degrees)], width
    ("Ramp Kicker", 377.0, 150.0, 0, [(9, 9), (7, 17)], 5),
    ("Ramp Big", 377.0, 430.0, 0, [(14, 9), (12, 17), (9, 23)], 6),
    ("Ramp Return", 392.0, 640.0, 180, [(10, 10), (8, 19)], 5),
    ("Ramp Road", 440.0, 379.0, 90, [(10, 9), (8, 18)], 5),
    ("Ramp Pad", 560.0, 338.0, 0, [(7, 8), (6, 15)], 5),
]
RAMP_THICKNESS = 1.2


def ramp(name, x, z, heading, slabs, width, color):
    hd = math.radians(heading)
    d = (math.sin(hd), math.cos(hd))  # horizontal direction of travel
    children = []
    along, rise = 0.0, 0.0
    for i, (length, deg) in enumerate(slabs):
        th = math.radians(deg)
        mid_along = along + length * math.cos(th) / 2
        mid_rise = rise + length * math.sin(th) / 2
        # Slab centre: half a thickness below the middle of its top face.
        n_along, n_up = -math.sin(th), math.cos(th)
        ca = mid_along - n_along * RAMP_THICKNESS / 2
        cu = mid_rise - n_up * RAMP_THICKNESS / 2
        children.append(obj("Slab %d" % (i + 1),
                            comp("MeshRenderer", mesh=asset("mesh:cube"), materials=LIT, color=color),
                            comp("BoxCollider", size=[1, 1, 1]),
                            position=[d[0] * ca, cu, d[1] * ca],
                            rotation=[-deg, heading, 0], scale=[width, RAMP_THICKNESS, length + 0.05],
                            tag="Ground", layer="Ground"))
        along += length * math.cos(th)
        rise += length * math.sin(th)
    # A block under the lip so the ramp reads as solid from the side.
    children.append(mesh("Support", "cube", color, [d[0] * (along - 0.6), rise / 2 - 0.5, d[1] * (along - 0.6)],
                         [width - 0.4, rise, 1.2], rotation=[0, heading, 0]))
    # The trigger starts where the whole car has left the lip: with its rear wheels 1.35 m behind
    # its centre and its nose 2.35 m ahead, a car's nose is 3.7 m past the lip when its rear wheels
    # leave, so at 4.5 m no wheel touches the ramp any more (a trigger touched with the wheels still on
    # the lip pays an instant hop landing before the real flight). From 1.5 m below the lip's
    # height upwards, so a car that pitches forward off the lip still passes through, but never low
    # enough to catch a car driving on the ground under it (the tallest roof stands 2.04 m high).
    t_along, t_len = along + 4.5, 9.0
    t_bottom = max(rise - 1.5, 2.2)
    trigger = obj("Jump Trigger",
                  comp("BoxCollider", size=[1, 1, 1], isTrigger=True), comp("JumpTrigger"),
                  position=[d[0] * (t_along + t_len / 2), t_bottom + 6, d[1] * (t_along + t_len / 2)],
                  rotation=[0, heading, 0], scale=[width + 1, 12, t_len], layer="Ignore Raycast")
    children.append(trigger)
    return obj(name, on_ground(), position=[x, 0, z], children=children), rise


# ---- props: obstacles near the routes ----
def prop_mesh(name, kind, rng, scale, tint):
    """One generated scenery mesh: a seeded variant, tinted and sized per instance."""
    return obj(name, comp("MeshRenderer", mesh=asset("prop:%s/%d" % (kind, rng.randrange(6))), materials=LIT,
                          color=tint), scale=scale)


def jitter(rng, base, spread=0.08):
    """A hex colour near `base` (0..1 components)."""
    k = [min(1.0, max(0.0, c * rng.uniform(1 - spread, 1 + spread))) for c in base]
    return "#%02X%02X%02XFF" % tuple(int(round(c * 255)) for c in k)


def hex_rgb(c):
    return [int(c[i:i + 2], 16) / 255 for i in (1, 3, 5)]


def rock(name, x, z, size, color, rng):
    """A boulder; on the world layer, so it shields what lies behind it from an explosion's push."""
    sq = [size * rng.uniform(0.9, 1.4), size * rng.uniform(0.6, 0.9), size * rng.uniform(0.9, 1.3)]
    # Sunk a little: its flat bottom sits level with the ground only where the ground is flat.
    return obj(name, on_ground(sq[1] * 0.12), comp("SphereCollider", radius=0.5),
               comp("MeshRenderer", mesh=asset("prop:rock/%d" % rng.randrange(6)), materials=LIT,
                    color=jitter(rng, hex_rgb(color), 0.1)),
               position=[x, 0, z], rotation=[0, rng.uniform(0, 360), rng.uniform(-10, 10)],
               scale=sq, tag="Rock", layer="Environment/World")


def pine(name, x, z, h, snowy, rng):
    w = h * rng.uniform(0.85, 1.15)
    parts = [prop_mesh("Crown", "snowpine" if snowy else "pine", rng, [w, h, w], jitter(rng, [1, 1, 1], 0.1))]
    return obj(name, on_ground(-0.2), comp("CapsuleCollider", radius=0.5, height=h, center=[0, h / 2, 0]),
               *burns_down(), position=[x, 0, z], rotation=[0, rng.uniform(0, 360), 0], children=parts, tag="Tree",
               layer="Props")


def burns_down():
    """An explosion next to a tree leaves a burnt stump where it stood."""
    return (comp("SpawnOnExplosion", objectToSpawn=asset("templates/effects/burnt_stump.json"), delay=0.1),
            comp("DestroyOnExplosion", delay=0.12))


def leafy_tree(name, x, z, h, rng):
    w = h * rng.uniform(0.9, 1.25)
    parts = [prop_mesh("Crown", "leafy", rng, [w, h, w], jitter(rng, [1, 0.97, 0.9], 0.12))]
    return obj(name, on_ground(-0.2), comp("CapsuleCollider", radius=0.6, height=h, center=[0, h / 2, 0]),
               *burns_down(), position=[x, 0, z], rotation=[0, rng.uniform(0, 360), 0], children=parts, tag="Tree",
               layer="Props")


def bush(name, x, z, size, dry, rng):
    """Nothing to collide with: the car drives through."""
    s = [size * rng.uniform(0.9, 1.3), size * rng.uniform(0.7, 1.0), size * rng.uniform(0.9, 1.3)]
    return obj(name, on_ground(-0.1), children=[prop_mesh("Leaves", "drybush" if dry else "bush", rng, s,
                                                           jitter(rng, [1, 1, 1], 0.12))],
               position=[x, 0, z], rotation=[0, rng.uniform(0, 360), 0], tag="Bush", layer="Props")


def cactus(name, x, z, h, rng):
    parts = [prop_mesh("Stem", "cactus", rng, [h, h, h], jitter(rng, [1, 1, 1], 0.1))]
    return obj(name, on_ground(-0.1), comp("BoxCollider", size=[1.2, h, 1.2], center=[0, h / 2, 0]),
               position=[x, 0, z], rotation=[0, rng.uniform(0, 360), 0], children=parts, tag="Cactus",
               layer="Props")


def in_ramp_lane(x, z, margin=5.0):
    """On a ramp's run-up, the ramp itself or its landing zone (up to 50 m past its foot)."""
    for _, rx, rz, heading, slabs, width in RAMPS:
        hd = math.radians(heading)
        dx, dz = x - rx, z - rz
        along = dx * math.sin(hd) + dz * math.cos(hd)
        across = abs(dx * math.cos(hd) - dz * math.sin(hd))
        length = sum(l * math.cos(math.radians(a)) for l, a in slabs)
        if -35 < along < length + 50 and across < width / 2 + margin:
            return True
    return False


def beside_routes(rng, count, keep_out):
    """Points near the straight, the road and the pad, outside the driven area."""
    pts = []
    tries = 0
    while len(pts) < count and tries < count * 50:
        tries += 1
        r = rng.random()
        if r < 0.5:
            x = STRAIGHT_X + rng.choice([-1, 1]) * rng.uniform(15, 40)
            z = rng.uniform(70, 720)
        elif r < 0.7:
            x = rng.uniform(400, 510)
            z = PAD_Z + rng.choice([-1, 1]) * rng.uniform(14, 35)
        else:
            a = rng.uniform(0, 2 * math.pi)
            rr = rng.uniform(PAD_R + 6, PAD_R + 30)
            x, z = PAD_X + math.cos(a) * rr, PAD_Z + math.sin(a) * rr
        if not (50 < x < SIZE - 50 and 50 < z < SIZE - 50):
            continue
        if any(keep_out(x, z, px, pz) for px, pz in pts):
            continue
        if abs(z - PAD_Z) < 12 and STRAIGHT_X - 14 < x < PAD_X:
            continue  # keep the road and the junction open
        if in_ramp_lane(x, z):
            continue
        pts.append((x, z))
    return pts


# Fuel barrels and crates for the free camera's explosions: around the box field's road, at the
# drift pad's rim (outside the laps) and beside the straight, clear of the driven lanes.
BARREL_SPOTS = [(402, 399), (404, 400.5), (470, 369), (471.5, 367.8), (526, 414), (520, 352),
                (369, 210), (399, 330), (368, 520), (399, 560)]
CRATE_SPOTS = [(430, 370), (431.4, 370.2), (430.7, 371.5), (600, 360), (590, 412), (399, 240), (369, 600)]


def reactive_props():
    out = []
    for i, (x, z) in enumerate(BARREL_SPOTS):
        out.append({"template": "templates/effects/fuel_barrel.json", "id": new_id(), "name": "Barrel %d" % (i + 1),
                    "position": [x, 0, z], "components": [on_ground(0.6)]})
    for i, (x, z) in enumerate(CRATE_SPOTS):
        out.append({"template": "templates/effects/crate.json", "id": new_id(), "name": "Crate %d" % (i + 1),
                    "position": [x, 0, z], "rotation": [0, 17 * i, 0], "components": [on_ground(0.6)]})
    return out


def props_for(name, seed):
    rng = random.Random(seed)
    spaced = lambda x, z, px, pz: math.hypot(x - px, z - pz) < 9
    out = []
    if name == "Snow":
        for i, (x, z) in enumerate(beside_routes(rng, 70, spaced)):
            if i % 4 == 3:
                out.append(rock("Rock %d" % i, x, z, rng.uniform(1.5, 3.2), "#8A929CFF", rng))
            else:
                out.append(pine("Pine %d" % i, x, z, rng.uniform(7, 12), True, rng))
    elif name == "Green":
        for i, (x, z) in enumerate(beside_routes(rng, 70, spaced)):
            if i % 5 == 4:
                out.append(rock("Rock %d" % i, x, z, rng.uniform(1.5, 3), "#7D7A70FF", rng))
            elif i % 3 == 0:
                out.append(pine("Pine %d" % i, x, z, rng.uniform(8, 13), False, rng))
            else:
                out.append(leafy_tree("Tree %d" % i, x, z, rng.uniform(6, 10), rng))
    else:
        for i, (x, z) in enumerate(beside_routes(rng, 65, spaced)):
            if i % 2 == 0:
                out.append(rock("Rock %d" % i, x, z, rng.uniform(2, 4.5),
                                rng.choice(["#B0764AFF", "#9A6340FF", "#C08A5AFF"]), rng))
            else:
                out.append(cactus("Cactus %d" % i, x, z, rng.uniform(3, 5), rng))
    # Still scenery draws merged per material and cell; barrels and crates (bodies) stay apart.
    return obj("Props", comp("StaticBatch", cellSize=96), children=out + reactive_props())


def bushes_for(name, seed, props):
    """Low scenery the car drives through, apart from the props (which all stop a car): from their
    own generator, so adding them moved nothing else, and clear of the props."""
    rng = random.Random(seed + 1)
    spaced = lambda x, z, px, pz: math.hypot(x - px, z - pz) < 9
    taken = [(p["position"][0], p["position"][2]) for p in props["children"]]
    counts = {"Snow": 0, "Green": 40, "Desert": 30}
    out = []
    for i, (x, z) in enumerate(beside_routes(rng, counts[name], spaced)):
        if all(math.hypot(x - px, z - pz) > 4 for px, pz in taken):
            out.append(bush("Bush %d" % i, x, z, rng.uniform(1.2, 2.2), name == "Desert", rng))
    return obj("Scenery", comp("StaticBatch", cellSize=96), children=out)


# ---- autopilot routes, one per mission type: (x, z, km/h towards the point), driven in a loop ----
NORTH_LANE, SOUTH_LANE, RAMP_LANE, RETURN_LANE = 382.5, 385.5, 377.0, 392.0
_U_NORTH = [(384, 700, 35), (390, 714, 22), (394, 702, 25), (SOUTH_LANE, 676, 40)]
_U_SOUTH = [(383, 85, 35), (377, 70, 22), (374, 84, 25), (NORTH_LANE, 108, 40)]


def pad_circle(kmh, radius=22, step=15):
    """Clockwise laps of the drift pad at the edge of grip: hard cornering slides all four tyres."""
    return [(PAD_X + radius * math.cos(math.radians(a)), PAD_Z + radius * math.sin(math.radians(a)), kmh)
            for a in range(180, 180 - 360, -step)]


# Lap speed on the drift pad, just past what the tyres hold on that ground. On the snow the tyres
# plough rather than slide at the limit: there the driver pulls the handbrake to swing the tail.
DRIFT_KMH = {"Green": 48, "Desert": 46, "Snow": "34 drift"}
SNOW_DONUT_THROTTLE = 70
ROUTES = {
    "Travel": [(NORTH_LANE, 300, 115), (NORTH_LANE, 660, 80)] + _U_NORTH +
              [(SOUTH_LANE, 600, 115), (SOUTH_LANE, 140, 80)] + _U_SOUTH + [(NORTH_LANE, 120, 60)],
    "Speed": [(NORTH_LANE, 300, 150), (NORTH_LANE, 560, 150), (NORTH_LANE, 660, 70)] + _U_NORTH +
             [(SOUTH_LANE, 600, 150), (SOUTH_LANE, 200, 150), (SOUTH_LANE, 140, 70)] + _U_SOUTH +
             [(NORTH_LANE, 120, 60)],
    # The U-turns end in the ramp's own lane well before its foot, so the car takes each ramp
    # straight on with all four wheels.
    "Air": [(RAMP_LANE, 120, 110), (RAMP_LANE, 300, 135), (RAMP_LANE, 470, 135), (RAMP_LANE, 660, 60),
            (380, 700, 35), (386, 716, 22), (396, 708, 25), (RETURN_LANE, 690, 40),
            (RETURN_LANE, 672, 100), (RETURN_LANE, 600, 100), (RETURN_LANE, 420, 90), (SOUTH_LANE, 300, 80),
            (SOUTH_LANE, 140, 60), (386, 85, 35), (381, 70, 22), (372, 78, 25), (RAMP_LANE, 95, 40)],
}


# The box field of each landscape: two boxes on the road into the drift pad (x of each), then eight
# on a ring on the pad (its centre's offset from the pad's, radius, angle of the first box). The
# snow keeps its own field: a sharp turn into the first box runs wide on the snow.
BOX_FIELDS = {
    "Snow": ((405, 420), (0, 0), 16, 0),
    "Green": ((414, 442), (4, 0), 17, 22.5),
    "Desert": ((408, 436), (6, -3), 19, -10),
}


def box_points(name):
    (x1, x2), (cx, cz), radius, start = BOX_FIELDS[name]
    road = [(x1, int(PAD_Z) - 3), (x2, int(PAD_Z) + 3)]
    ring = [(PAD_X + cx + radius * math.cos(math.radians(180 + start + k * 45)),
             PAD_Z + cz + radius * math.sin(math.radians(180 + start + k * 45))) for k in range(8)]
    return road + ring


def distruct_route(name):
    """The lead-in ends on the straight, short of the junction (its corners are sloped), and
    points the car at the first box, so it meets the first two boxes nearly straight on; then the
    car circles the field."""
    pts = box_points(name)
    (_, (cx, cz), radius, _) = BOX_FIELDS[name]
    lead = (int(STRAIGHT_X) + (-2 if name == "Snow" else 2), int(PAD_Z) - 18, 30)
    return ([(STRAIGHT_X, 300, 60), lead] + [(x, z, "30 hit") for x, z in pts[:2]] + [(470, PAD_Z + 5, 40)] +
            [(x, z, "30 hit") for x, z in pts[2:]] + [(PAD_X + cx - radius - 14, PAD_Z + cz - 10, 30)])


def routes(name):
    out = []
    all_routes = dict(ROUTES)
    all_routes["Distruct"] = distruct_route(name)
    drift = [(STRAIGHT_X, 300, 60), (STRAIGHT_X + 4, 380, 40), (450, PAD_Z, 50)]
    drift += pad_circle(DRIFT_KMH[name]) * 12
    all_routes["Drift"] = drift
    for mission, pts in all_routes.items():
        # Half a metre above the ground, about where the car's centre passes.
        out.append(obj(mission, on_ground(0.5, children=True),
                       children=[obj("Point %d @%s" % (i + 1, v), position=[round(x, 2), 0, round(z, 2)])
                                 for i, (x, z, v) in enumerate(pts)]))
    return obj("Routes", children=out)


def box_anchors(name):
    """Ten anchors on the road into the drift pad and on the pad: the box field."""
    anchors = []
    for i, (x, z) in enumerate(box_points(name)):
        # The box's bottom, 0.75 below its centre, on the ground.
        anchors.append(obj("Anchor %d" % (i + 1), on_ground(0.75), position=[round(x, 2), 0, round(float(z), 2)]))
    return obj("Boxes", children=anchors)


# Sky fill (ambient), sky colour and sun strength per landscape. The snow and the green hills share
# a warm sun: on the snow a weaker sun under a cold, bright sky keeps the snow white-blue.
# Ambient, sky, sun intensity, and the sky's own haze at the horizon (alpha its share over the fog's
# colour): the desert's warm fog would tint its whole low sky salmon where no tone curve runs.
AMBIENCE = {
    "Snow": ("#6E7FA6FF", "#A9C6E2FF", 0.76, "#00000000"),
    "Green": ("#6A707AFF", "#8FB3D6FF", 1.1, "#00000000"),
    "Desert": ("#7A7E8CFF", "#9FBCD8FF", 1.0, "#E6D3B3FF"),
}


def landscape_root(name, terrain, seed):
    # The car's origin 0.9 m up: its wheels just touch the ground and it settles in a few frames.
    spawn = obj("Spawn", on_ground(0.9), position=[STRAIGHT_X, 0, SPAWN_Z], rotation=[0, 0, 0])
    boxes = box_anchors(name)
    ramp_color = {"Snow": "#8C9BAAFF", "Green": "#8A6A48FF", "Desert": "#9A7B5CFF"}[name]
    ramps = obj("Ramps", comp("StaticBatch", cellSize=96), children=[ramp(n, x, z, hd, sl, w, ramp_color)[0] for n, x, z, hd, sl, w in RAMPS])
    props = props_for(name, seed)
    scenery = bushes_for(name, seed, props)
    # The scenery's shadows where the sun's map does not reach: patches laid on the ground at start.
    prop_shadows = obj("Prop Shadows", comp("MeshRenderer", materials=[asset("materials/prop_shadow.json")],
                                            castShadows=False),
                       comp("PropShadows", props=ref(props)))
    ground = obj("Ground",
                 comp("TerrainRenderer", terrain=asset(terrain), chunkCells=32, lodDistance=140,
                      material=asset("materials/terrain_%s.json" % name.lower())),
                 comp("TerrainCollider", terrain=asset(terrain)),
                 tag="Ground", layer="Ground")
    # Invisible walls just inside the rim keep the vehicle on the map.
    walls = []
    size = 768.0
    for wname, pos, scale in [("North", [size / 2, 20, size - 6], [size, 60, 4]),
                              ("South", [size / 2, 20, 6], [size, 60, 4]),
                              ("East", [size - 6, 20, size / 2], [4, 60, size]),
                              ("West", [6, 20, size / 2], [4, 60, size])]:
        # Their own layer: the free camera's clicks pass through them.
        walls.append(obj("Wall " + wname, comp("BoxCollider", size=[1, 1, 1]), position=pos, scale=scale,
                         layer="Boundary"))
    ambient, sky, sun, horizon = AMBIENCE[name]
    root = obj(name, comp("LandscapeAmbience", ambient=ambient, sky=sky, sunIntensity=sun, horizon=horizon),
               children=[ground, spawn, boxes, ramps, props, scenery, prop_shadows, routes(name),
                         obj("Boundary", children=walls)],
               active=False)
    return root, spawn


def weather(name, color, kind):
    if kind == "Snowfall":
        ps = comp("ParticleSystem", emissionRate=220, startLifetime=7, startSpeed=2.2, startSize=0.22,
                  endSizeFactor=1, startColor=color, endAlpha=0.6, gravityModifier=0.04, shape=2,
                  shapeBox=[70, 1, 70], simulationSpace=1, maxParticles=1600, additive=False, seed=11)
        rot = [180, 0, 0]
    elif kind == "Pollen":
        ps = comp("ParticleSystem", emissionRate=60, startLifetime=9, startSpeed=0.5, startSize=0.12,
                  endSizeFactor=1, startColor=color, endAlpha=0, gravityModifier=-0.005, shape=2,
                  shapeBox=[60, 8, 60], simulationSpace=1, maxParticles=600, additive=True, seed=12)
        rot = [0, 0, 0]
    else:
        ps = comp("ParticleSystem", emissionRate=160, startLifetime=4, startSpeed=9, startSize=0.9,
                  endSizeFactor=2.5, startColor=color, endAlpha=0, gravityModifier=0.02, shape=2,
                  shapeBox=[10, 3, 60], simulationSpace=1, maxParticles=800, additive=False, seed=13)
        rot = [0, 90, 0]
    return obj(name, ps, position=[STRAIGHT_X, 14, SPAWN_Z + 20], rotation=rot, active=False)


# ---- the effect player: 0 landing dust, 1 box burst, 2 landing impact ----
def effects_player():
    dust = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.5, emissionRate=0, bursts=[[0, 40]],
                startLifetime=1.6, startSpeed=4.5, startSize=1.1, endSizeFactor=2.6, startColor="#E0C8A0FF",
                endAlpha=0, gravityModifier=0.03, shape=0, shapeAngle=78, shapeRadius=1.2, simulationSpace=1,
                maxParticles=120, additive=False, seed=21)
    dust_low = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.5, emissionRate=0,
                    bursts=[[0, 24]], startLifetime=2.4, startSpeed=2, startSize=1.8, endSizeFactor=2,
                    startColor="#E0C8A0FF", endAlpha=0, gravityModifier=0, shape=1, shapeRadius=1.5,
                    simulationSpace=1, maxParticles=60, additive=False, seed=22)
    # The burst: wooden chunks thrown out, a short bright flash and a cloud of dark grey-brown
    # smoke that reads on white snow, pale sand and green grass alike.
    burst = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.4, emissionRate=0, bursts=[[0, 36]],
                 startLifetime=1.3, startSpeed=7, startSize=0.35, endSizeFactor=0.6, startColor="#4A3220FF",
                 endAlpha=0.2, gravityModifier=1, shape=1, shapeRadius=0.6, simulationSpace=1, maxParticles=80,
                 additive=False, seed=23)
    burst_smoke = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.3, emissionRate=0,
                       bursts=[[0, 22]], startLifetime=2.2, startSpeed=2.2, startSize=1.6, endSizeFactor=2.4,
                       startColor="#4B433CE6", endAlpha=0, gravityModifier=-0.06, shape=1, shapeRadius=0.7,
                       simulationSpace=1, maxParticles=40, additive=False, seed=26)
    burst_flash = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.1, emissionRate=0,
                       bursts=[[0, 2]], startLifetime=0.15, startSpeed=0.5, startSize=1.5, endSizeFactor=1.3,
                       startColor="#FFCF8ACC", endAlpha=0, gravityModifier=0, shape=1, shapeRadius=0.2,
                       simulationSpace=1, maxParticles=6, additive=True, seed=27)
    splinters = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.4, emissionRate=0,
                     bursts=[[0, 20]], startLifetime=0.9, startSpeed=10, startSize=0.18, endSizeFactor=1,
                     startColor="#6B4522FF", endAlpha=0.5, gravityModifier=1.4, shape=1, shapeRadius=0.4,
                     simulationSpace=1, maxParticles=40, additive=False, seed=24)
    impact = comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.3, emissionRate=0, bursts=[[0, 26]],
                  startLifetime=0.45, startSpeed=9, startSize=0.55, endSizeFactor=0.2, startColor="#FFF0C8FF",
                  endAlpha=0, gravityModifier=0.4, shape=0, shapeAngle=70, shapeRadius=0.8, simulationSpace=1,
                  maxParticles=60, additive=True, seed=25)
    source = comp("AudioSource", playOnAwake=False, loop=False, volume=0.9, spatialBlend=0)
    player = obj("Effects", comp("EffectsManager",
                                 effects=[ref(dust), ref(burst), ref(impact)],
                                 effectClips=[asset("synth:dust_puff"), asset("synth:box_burst"),
                                              asset("synth:landing_thud")]),
                 source,
                 children=[obj("Landing Dust", dust, children=[obj("Dust Cloud", dust_low)]),
                           obj("Box Burst", burst, children=[obj("Splinters", splinters),
                                                             obj("Burst Smoke", burst_smoke),
                                                             obj("Burst Flash", burst_flash)]),
                           obj("Landing Impact", impact)])
    return player


# ---- templates ----
TEMPLATES = os.path.join(HERE, "..", "..", "assets", "templates")


def write_box_template():
    reset_ids()
    # A 1.5 m crate: the root is scaled, so the collider is in its unit frame; planks and battens
    # come with the generated mesh.
    box = obj("Destruction Box",
              comp("RigidBody", mass=25, isKinematic=True),
              comp("BoxCollider", size=[1, 1, 1]),
              comp("MeshRenderer", mesh=asset("prop:crate/0"), materials=LIT, color="#FFF4E6FF"),
              comp("BoxScript"),
              scale=[1.5, 1.5, 1.5], tag="Box", layer="Props")
    write(os.path.join(TEMPLATES, "box.json"), {"format": 1, "objects": [box]})


# The showroom's four vehicles, in order: instances of the one vehicle template, each with its own
# body, colours, mass, power, top speed and grip. Power and grip scale the template's engine and
# tyres; everything not named here is the template's.
VEHICLE_TEMPLATE = "templates/suv_test.json"
VEHICLES = [
    dict(file="suv.json", name="Ranger", body="#C8502DFF", cabin="#2E3A48FF", body_scale=[1.78, 0.7, 4.4],
         cabin_position=[0, 0.8, -0.35], cabin_scale=[1.62, 0.62, 2.3], mass=1500, torque_scale=1.0, top_kmh=150,
         tyre_grip=1.0, wheel_radius=0.38, camera_distance=8.5),
    dict(file="dune_runner.json", name="Dune Runner", body="#E3B23CFF", cabin="#3A2F25FF", body_scale=[1.86, 0.55, 4.7],
         cabin_position=[0, 0.62, -0.6], cabin_scale=[1.5, 0.5, 1.7], mass=1300, torque_scale=1.2, top_kmh=170,
         tyre_grip=0.95, wheel_radius=0.38, camera_distance=8.5),
    dict(file="ridge_crawler.json", name="Ridge Crawler", body="#4E7D3AFF", cabin="#D9D4C7FF",
         body_scale=[1.9, 0.95, 4.3], cabin_position=[0, 1.0, -0.2], cabin_scale=[1.8, 0.8, 2.6], mass=1900,
         torque_scale=1.55, top_kmh=155, tyre_grip=1.2, wheel_radius=0.42, camera_distance=9.2),
    dict(file="thunder.json", name="Thunder", body="#2859B8FF", cabin="#111418FF", body_scale=[1.95, 0.6, 4.6],
         cabin_position=[0, 0.68, -0.45], cabin_scale=[1.6, 0.5, 2.0], mass=1600, torque_scale=1.75, top_kmh=190,
         tyre_grip=1.1, wheel_radius=0.4, camera_distance=8.8),
]
WHEELS = ("WheelFL", "WheelFR", "WheelRL", "WheelRR")


def _find(o, name):
    for ch in o.get("children", []):
        if ch.get("name") == name:
            return ch
    raise KeyError(name)


def _comp(o, type_):
    for c in o.get("components", []):
        if c["type"] == type_:
            return c
    raise KeyError(type_)


def _fields(type_, **fields):
    return {"type": type_, "fields": fields}


# The look each vehicle file gets from the game's vehicle model generator.
VEHICLE_STYLES = {"suv.json": "ranger", "dune_runner.json": "dune_runner", "ridge_crawler.json": "ridge_crawler",
                  "thunder.json": "thunder"}


def look_part(name, style, part, material="material:lit", color="#FFFFFFFF"):
    return obj(name, comp("MeshRenderer", mesh=asset("vehicle:%s/%s" % (style, part)), materials=[asset(material)],
                          color=color))


def _off(type_):
    return {"type": type_, "enabled": False}


def vehicle_instance(v, base):
    """One vehicle: the template's root with the game's components added and its parts changed."""
    half_w = v["body_scale"][0] / 2
    r = v["wheel_radius"]
    overrides = [
        {"components": [_fields("RigidBody", mass=v["mass"]),
                        _fields("VantorCarControllerV2", torqueScale=v["torque_scale"], maxspeed=v["top_kmh"]),
                        _fields("VantorCarCameraConfig", distance=v["camera_distance"],
                                height=round(v["camera_distance"] * 0.34, 2))]},
        # Body and Cabin keep only their colliders; what is seen is the generated model.
        {"path": "Body", "scale": v["body_scale"], "components": [_off("MeshRenderer")]},
        {"path": "Cabin", "position": v["cabin_position"], "scale": v["cabin_scale"],
         "components": [_off("MeshRenderer")]},
        {"path": "Bumper", "components": [_off("MeshRenderer")]},
        {"path": "HeadlightL", "components": [_off("MeshRenderer")]},
        {"path": "HeadlightR", "components": [_off("MeshRenderer")]},
        # The boost flame comes out of the exhaust pipe under the rear bumper.
        {"path": "Boost", "position": [round(v["body_scale"][0] * 0.25, 3),
                                       round(0.15 - v["body_scale"][1] / 2 + 0.08, 3),
                                       round(-v["body_scale"][2] / 2 - 0.2, 3)]},
    ]
    style = VEHICLE_STYLES[v["file"]]
    for wheel in WHEELS:
        # Wheels sit at the body's sides; a bigger wheel hangs lower by what its radius adds.
        w = _find(base, wheel)
        x, y, z = w["position"]
        base_radius = _comp(w, "WheelCollider")["fields"]["radius"]
        overrides.append({"path": wheel, "position": [math.copysign(half_w - 0.03, x), y - (r - base_radius), z],
                          "components": [_fields("WheelCollider", radius=r),
                                         _fields("VantorWheelCollider", tyreGrip=v["tyre_grip"])]})
        # Tyre and rim from the vehicle's look on the template's wheel parts; the wheel collider
        # turns, steers and lifts them.
        for part, mesh_part in (("Tyre", "tyre"), ("Hub", "rim")):
            overrides.append({"path": wheel + "/Model/" + part, "scale": [1, 1, 1], "rotation": [0, 0, 0],
                              "components": [_fields("MeshRenderer", mesh=asset("vehicle:%s/%s" % (style, mesh_part)),
                                                     color="#FFFFFFFF")]})
        overrides.append({"path": wheel + "/Model/Spoke", "components": [_off("MeshRenderer")]})
    head = look_part("Head Lamps", style, "head", "material:unlit", "#F2EEDCFF")
    brake = look_part("Brake Lamps", style, "brake", "material:unlit", "#5A0A08FF")
    reverse = look_part("Reverse Lamps", style, "reverse", "material:unlit", "#737373FF")
    blob = look_part("Blob Shadow", style, "blob", "materials/blob_shadow.json")
    _comp(blob, "MeshRenderer")["fields"]["castShadows"] = False
    lights = comp("VehicleLights", headLights=ref(_comp(head, "MeshRenderer")),
                  brakeLights=ref(_comp(brake, "MeshRenderer")), reverseLights=ref(_comp(reverse, "MeshRenderer")))
    # Added after the template's children: the boost visual stays the second child.
    return {"template": VEHICLE_TEMPLATE, "name": v["name"],
            "components": [{"type": "SUVStatePattern"}, {"type": "RouteDriver"}, lights,
                           comp("BlobShadow", blob=ref(_comp(blob, "MeshRenderer")))],
            "children": [look_part("Model", style, "body"), head, brake, reverse, blob],
            "overrides": overrides}


def write_vehicle_templates():
    # Read only for where the template's wheels are, so that the overrides keep them in place.
    with open(os.path.join(HERE, "..", "..", "assets", VEHICLE_TEMPLATE)) as f:
        base = json.load(f)["objects"][0]
    for v in VEHICLES:
        write(os.path.join(TEMPLATES, "vehicles", v["file"]), {"format": 1, "objects": [vehicle_instance(v, base)]})


def panel(name, title, buttons, color="#000000A0"):
    box_children = [text("Title", title, anchored((0.5, 1), (0, -30), (560, 70)), size=46, bold=True,
                         outline=True)]
    # Listed first, shown on top: the first is what the player most likely wants (Resume).
    n = len(buttons)
    for i, (label, binding, tint) in enumerate(buttons):
        box_children.append(button(label, label, anchored((0.5, 0), (0, 40 + (n - 1 - i) * 90), (320, 70), (0.5, 0)),
                                   [binding], color=tint))
    box = image("Box", anchored((0.5, 0.5), (0, 0), (600, 150 + 90 * len(buttons))), "#1E2630E8", radius=22,
                children=box_children)
    return image(name, stretch(), color, children=[box], active=False)


def build():
    reset_ids()
    roots, spawns, weathers = [], [], []
    for k, (name, terrain, wname, dust) in enumerate(LANDSCAPES):
        r, s = landscape_root(name, terrain, 1000 + k)
        roots.append(r)
        spawns.append(s)
    weather_colors = {"Snowfall": "#FFFFFFE6", "Pollen": "#F4F0B0C0", "Blowing Sand": "#E2CCA470"}
    for name, _, wname, _ in LANDSCAPES:
        weathers.append(weather(wname, weather_colors[wname], wname))

    level = obj("Level Controller")  # filled below, once the HUD exists
    music = obj("Music", comp("AudioSource", loop=True, volume=0.4, playOnAwake=False, music=True))
    level["children"] = [music]

    sun = obj("Main Light", comp("Light", type=0, color="#DFB97EFF", intensity=1.1), tag="MainLight",
              rotation=[48, -35, 0], position=[0, 60, 0])

    camera_comp = comp("Camera", fieldOfView=60, nearClip=0.3, farClip=900, clearFlags=0, hdr=True)
    car_camera = comp("VantorCarCamera", cam=ref(camera_comp), distance=6.5, height=2.3)
    # The orbit view (CAM, C) circles the car at the chase camera's pitch; the manager switches it on.
    orbit = comp("VantorCameraOrbit", yMinLimit=5, yMaxLimit=40, _enabled=False)
    chase = obj("Chase Camera", camera_comp, comp("AudioListener"), car_camera, comp("VantorCamManager"), orbit,
                comp("ChaseCameraBinding", cam=ref(car_camera)), comp("CameraClippnig"), tag="MainCamera",
                position=[STRAIGHT_X, 14, SPAWN_Z - 8], rotation=[12, 0, 0])
    skid = obj("Skidmarks", comp("VantorSkidmarks"), comp("SkidTint"))
    # The free camera orbits the vehicle; its lens is a child so that a shake on the lens is not
    # undone by the orbit placement. Off until the player switches to it.
    lens_camera = comp("Camera", fieldOfView=60, nearClip=0.3, farClip=900, clearFlags=0, depth=1, hdr=True,
                       _enabled=False)
    # Space shakes it: up quickly, then down to nothing, so the view ends as it started.
    shake = {"envelope": [[0, 0], [0.12, 1], [1, 0]], "duration": 0.6, "amplitude": 1, "frequency": 5}
    lens = obj("Lens", lens_camera, comp("CameraShake", cameraShakeProperties=shake), tag="MainCamera")
    free_camera = obj("Free Camera",
                      comp("ZoomCamera", explosionTemplate=asset("templates/effects/explosion.json"), distance=22,
                           minZoom=6, maxZoom=70, yMinLimit=2, yMaxLimit=80, zoomSpeed=10),
                      comp("ZoomCameraBinding"),
                      position=[STRAIGHT_X, 14, SPAWN_Z - 20], rotation=[25, 0, 0], children=[lens])

    # ---- HUD ----
    gm_comp_id = new_id()

    def gm(method, arg=None):
        return bind(level, "GameManager", method, arg)

    # The top centre belongs to the banner ad (468 x 72 canvas units): the clock sits below it, the
    # mission on the left and the buttons on the right stay clear of it down to a 4:3 screen.
    clock_box = image("Clock Box", anchored((0.5, 1), (0, -80), (200, 60)), "#0E1318A8", radius=16)
    clock = text("Clock", "5:00", anchored((0.5, 1), (0, -80), (200, 60)), size=44, bold=True, outline=True)
    mission_name = text("Mission", "Travel", anchored((0, 1), (24, -14), (280, 32)), size=26, align=0,
                        outline=True)
    progress = text("Progress", "0/0", anchored((0, 1), (24, -46), (280, 48)), size=40, align=0, bold=True,
                    outline=True)
    detail = text("Mission Detail", "", anchored((0, 1), (24, -96), (280, 30)), size=22, align=0, outline=True,
                  color="#FFD86BFF")
    pause_button = button("Pause Button", "II", anchored((1, 1), (-20, -14), (76, 76)), [gm("PauseGame")],
                          color="#1E2630C0", size=34)

    drift_count = text("Count", "0", anchored((1, 0.5), (52, 0), (80, 44)), size=34, bold=True, outline=True)
    fill = image("Fill", stretch(), "#F4A33AFF", radius=10)
    fill_area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (-8, -8)), children=[fill])
    drift_slider_comp = comp("Slider", minValue=0, maxValue=100, value=0, fillRect=ref(fill["components"][0]),
                             interactable=False)
    drift = obj("Drift Meter", anchored((0.5, 1), (0, -152), (360, 26)),
                comp("Image", color="#0E1318C0", cornerRadius=12), drift_slider_comp,
                children=[fill_area, drift_count, text("Label", "DRIFT", anchored((0, 0.5), (-96, 0), (88, 40)),
                                                        size=24, bold=True, outline=True)],
                active=False)

    # Speedometer, gear and rpm at the bottom centre, between the touch pedals and the steering.
    def bar(name, color, r):
        f = image("Fill", stretch(), color, radius=4)
        area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (0, 0)), children=[f])
        slider = comp("Slider", minValue=0, maxValue=1, value=0, fillRect=ref(f["components"][0]), interactable=False)
        return obj(name, r, comp("Image", color="#0E131880", cornerRadius=4), slider, children=[area]), slider

    speed_text = text("Speed", "0", anchored((0, 0), (8, 46), (128, 62), (0, 0)), size=56, bold=True, outline=True)
    unit = text("Unit", "km/h", anchored((0, 0), (8, 30), (128, 20), (0, 0)), size=18, color="#C8D2DCFF")
    gear_label = text("Gear Label", "GEAR", anchored((0, 0), (146, 92), (56, 18), (0, 0)), size=15,
                      color="#C8D2DCFF")
    gear_text = text("Gear", "1", anchored((0, 0), (146, 46), (56, 44), (0, 0)), size=38, bold=True,
                     color="#FFD86BFF", outline=True)
    speed_bar, speed_bar_comp = bar("Speed Bar", "#4FA3E0FF", anchored((0, 0), (10, 20), (190, 8), (0, 0)))
    rpm_label = text("Rpm Label", "RPM", anchored((0, 0), (10, 4), (36, 14), (0, 0)), size=12, color="#C8D2DCFF")
    rpm_bar, rpm_bar_comp = bar("Rpm Bar", "#E0553AFF", anchored((0, 0), (50, 6), (150, 8), (0, 0)))
    gauges = image("Gauges", anchored((0.5, 0), (0, 14), (210, 120), (0.5, 0)), "#0E1318B0", radius=16,
                   children=[speed_text, unit, gear_label, gear_text, speed_bar, rpm_label, rpm_bar])
    # Speed lines at the screen's edges while nitro pushes; they draw only, never take a pointer.
    streaks = []
    for i, (ax, ay, w, h) in enumerate([(0, 0.70, 180, 4), (0, 0.45, 240, 4), (0, 0.25, 150, 4),
                                        (1, 0.62, 200, 4), (1, 0.38, 260, 4), (1, 0.18, 160, 4)]):
        line = image("Streak %d" % i, anchored((ax, ay), (0, 0), (w, h)), "#FFFFFF70", radius=2)
        line["components"][1]["fields"]["blocksPointer"] = False
        streaks.append(line)
    boost_lines = obj("Boost Lines", stretch(), children=streaks, active=False)
    gauges["components"].append(comp("HudGauges", speedText=ref(speed_text["components"][1]),
                                     gearText=ref(gear_text["components"][1]), speedBar=ref(speed_bar_comp),
                                     rpmBar=ref(rpm_bar_comp), detailText=ref(detail["components"][1]),
                                     boostLines=ref(boost_lines)))

    # Markers over the targets in the world; they follow the scene, placed by GuidanceMarkers at
    # their centre, so the arrow stands over its target and the edge margin holds the whole label.
    marker_texts = [text("Marker %d" % i, "", anchored((0, 0), (0, 0), (110, 64), pivot=(0.5, 0.5)), size=22, bold=True,
                         outline=True, color="#FFD86BFF", active=False) for i in range(10)]
    guidance = obj("Guidance", stretch(), children=marker_texts)
    guidance["components"].append(comp("GuidanceMarkers", markers=[ref(m["components"][1]) for m in marker_texts]))

    # The mission in words for the first seconds, over the sky: below the clock and the drift
    # meter, above the band where the markers stand; a marker that would reach under it moves below.
    start_text = text("Text", "", stretch(), size=38, bold=True, outline=True)
    start_banner = image("Start Banner", anchored((0.5, 1), (0, -188), (760, 70)), "#0E1318B8", radius=20,
                         children=[start_text], active=False)
    start_banner["components"][1]["fields"]["blocksPointer"] = False

    start_holder = obj("Start", comp("StartBanner", banner=ref(start_banner), text=ref(start_text["components"][1])))

    # What the player just did (a landing's pay, a speed run lost), over the speedometer for a moment.
    reward_text = text("Reward", "", anchored((0.5, 0), (0, 146), (420, 44), (0.5, 0)), size=30, bold=True,
                       outline=True, color="#FFD86BFF", active=False)
    reward_holder = obj("Driving Notice", comp("DrivingNotice", text=ref(reward_text["components"][1])))
    guidance["components"][-1]["fields"]["keepClear"] = [ref(start_banner["components"][0]),
                                                         ref(reward_text["components"][0])]

    def result_box(name, heading, figures_h, lines, buttons, color, success):
        """A result panel: heading, figures, an optional unlock line and a row of buttons."""
        kids = [text("Title", heading, anchored((0.5, 1), (0, -24), (560, 60), (0.5, 1)), size=44, bold=True,
                     outline=True)]
        figures = text("Figures", "", anchored((0.5, 1), (0, -96), (520, figures_h), (0.5, 1)), size=30,
                       valign=0)
        kids.append(figures)
        unlocked = None
        if lines:
            unlocked = text("Unlocked", "", anchored((0.5, 1), (0, -104 - figures_h), (520, 40), (0.5, 1)),
                            size=30, bold=True, color="#FFD86BFF", active=False)
            kids.append(unlocked)
        n = len(buttons)
        for i, (label, binding, tint) in enumerate(buttons):
            x = (i - (n - 1) / 2) * 200
            kids.append(button(label, label, anchored((0.5, 0), (x, 28), (180, 70), (0.5, 0)), [binding], color=tint))
        height = 96 + figures_h + (52 if lines else 0) + 124
        box = image("Box", anchored((0.5, 0.5), (0, 0), (640, height)), "#1E2630E8", radius=22, children=kids)
        fields = dict(success=success, figures=ref(figures["components"][1]))
        if unlocked:
            fields["unlocked"] = ref(unlocked["components"][1])
        return image(name, stretch(), color, children=[box], active=False), fields

    pause_panel = panel("Pause Panel", "Paused", [("Resume", gm("PauseGame"), "#3C8D40FF"),
                                                  ("Restart", gm("Restart"), "#C9822EFF"),
                                                  ("Menu", gm("Menu"), "#47607AFF")])
    fail_panel, fail_fields = result_box("Fail Panel", "Out of time", 40, False,
                                         [("Restart", gm("Restart"), "#C9822EFF"),
                                          ("Menu", gm("Menu"), "#47607AFF")], "#000000A0", False)
    fail_panel["components"].append(comp("ResultPanel", **fail_fields))
    complete_panel, complete_fields = result_box("Complete Panel", "Mission complete!", 120, True,
                                                 [("Next", gm("next"), "#3C8D40FF"),
                                                  ("Restart", gm("Restart"), "#C9822EFF"),
                                                  ("Menu", gm("Menu"), "#47607AFF")], "#000000A0", True)
    complete_panel["components"].append(comp("ResultPanel", **complete_fields))

    bar_fill = image("Fill", stretch(), "#F4A33AFF", radius=12)
    bar_area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (-8, -8)), children=[bar_fill])
    bar = obj("Bar", anchored((0.5, 0.3), (0, 0), (700, 34)), comp("Image", color="#0E1318FF", cornerRadius=16),
              comp("Slider", minValue=0, maxValue=1, value=0, fillRect=ref(bar_fill["components"][0]),
                   interactable=False), children=[bar_area])
    loading = image("Loading", stretch(), "#11161CFF",
                    children=[text("Title", "Loading...", anchored((0.5, 0.55), (0, 0), (600, 80)), size=52,
                                   bold=True), bar], active=False)

    # The steering choice goes with the touch controls, under the mission on the left.
    wheel_on = button("Steering Wheel On", "Wheel", anchored((0, 1), (24, -136), (120, 44), (0, 1)),
                      [gm("Steering_wheel_on")], color="#1E2630B0", size=22)
    wheel_off = button("Steering Wheel Off", "Buttons", anchored((0, 1), (154, -136), (120, 44), (0, 1)),
                       [gm("Steering_wheel_off")], color="#1E2630B0", size=22)

    # Touch controls: held pedals and buttons on the right, steering on the left.
    # Slate rather than see-through white: white at a quarter vanished over snow and bright sand.
    def hold(name, label, r, color="#3A4654A8", on_press=(), on_release=(), size=26):
        return obj(name, r, comp("Image", color=color, cornerRadius=18),
                   comp("HoldButton", onPress=list(on_press), onRelease=list(on_release)),
                   children=[text("Label", label, stretch(), size=size, bold=True, outline=True)])

    touch = obj("Touch Controls", stretch())
    gas = hold("Gas", "GAS", anchored((1, 0), (-30, 30), (130, 170)), "#3C8D40A8")
    brake = hold("Brake", "BRAKE", anchored((1, 0), (-180, 30), (130, 120)), "#B0403AA8")
    left = hold("Left", "<", anchored((0, 0), (30, 30), (130, 130)), size=52)
    right = hold("Right", ">", anchored((0, 0), (180, 30), (130, 130)), size=52)
    handbrake = hold("Handbrake", "HAND", anchored((1, 0), (-330, 30), (110, 90)))
    boost = hold("Boost", "NITRO", anchored((1, 0), (-30, 220), (130, 80)), "#2E7BC9A8",
                 on_press=[bind(touch, "VantorMobileButtons", "ns_true")],
                 on_release=[bind(touch, "VantorMobileButtons", "ns_false")])
    # Right column under the pause button: CAM, then room for a reset button.
    camera_button = button("Camera", "CAM", anchored((1, 1), (-20, -100), (76, 76)),
                           [bind(touch, "VantorMobileButtons", "ChangeCamera")], color="#1E2630C0", size=22)
    wheel = obj("Steering Wheel", anchored((0, 0), (40, 30), (240, 240)),
                comp("Image", color="#3A465490", cornerRadius=120), comp("VantorSteeringWheel"),
                children=[text("Label", "WHEEL", stretch(), size=24, bold=True)], active=False)
    touch["components"].append(comp("VantorMobileButtons", gasButton=ref(gas), brakeButton=ref(brake),
                                    leftButton=ref(left), rightButton=ref(right), steeringWheel=ref(wheel),
                                    handbrakeButton=ref(handbrake), boostButton=ref(boost)))
    reset_button = button("Reset Car", "RESET (R)", anchored((1, 1), (-120, -102), (172, 52)), [gm("ResetCar")],
                          color="#1E2630C0", size=20)
    # Names the key as the player has bound it.
    reset_button["components"].append(comp("KeyLabel", text=ref(reset_button["children"][0]["components"][1]),
                                            label="RESET", action="R"))
    touch["children"] = [gas, brake, left, right, handbrake, boost, camera_button, reset_button, wheel]

    switch = obj("Free Camera Switch")
    free_button = button("Free Camera", "FREE CAM (F)", anchored((1, 1), (-106, -14), (184, 76)),
                         [bind(switch, "FreeCameraSwitch", "Toggle")], color="#8A3A1EC8", size=22)
    free_hint = text("Free Camera Help", "Right drag: orbit    Wheel: zoom    Left click: explosion    F: drive",
                     anchored((0.5, 0), (0, 146), (1000, 40), (0.5, 0)), size=24, outline=True, active=False)
    switch["components"] = [comp("FreeCameraSwitch", chaseCamera=ref(camera_comp), zoomCamera=ref(lens_camera),
                                 label=ref(free_button["children"][0]), hint=ref(free_hint),
                                 driveControls=ref(touch))]
    touch_holder = obj("Touch Visibility", comp("TouchControlsVisibility", controls=ref(touch),
                                                together=[ref(wheel_on), ref(wheel_off)],
                                                freeCamera=ref(switch["components"][0])))

    # Plates behind the text that stands over the scene, so that it reads over snow, sky and trees.
    mission_box = backing("Mission Box", [mission_name, progress, detail], radius=16)
    drift_box = backing("Drift Box", [drift["children"][2], drift_count], radius=16, padding=(10, 2))
    hint_box = backing("Free Camera Help Box", [free_hint])
    canvas = obj("Canvas", comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5),
                 children=[guidance, touch, boost_lines, clock_box, clock, mission_box, mission_name, progress, detail,
                           gauges, free_button, hint_box, free_hint, pause_button, drift_box, drift, wheel_on, wheel_off, start_banner, start_holder,
                           backing("Reward Box", [reward_text], radius=14), reward_text, reward_holder, touch_holder, frame_counter(),
                           pause_panel, fail_panel, complete_panel, loading])

    level["components"] = [{
        "type": "GameManager", "id": gm_comp_id,
        "fields": {
            "Players": [asset("templates/vehicles/" + v["file"]) for v in VEHICLES],
            "DestructionBox": asset("templates/box.json"),
            "spawnPoints": [ref(s) for s in spawns],
            "enviornmentParticles": [ref(w) for w in weathers],
            "DrifSlider": ref(drift_slider_comp),
            "timeText": ref(clock),
            "MissionText": ref(progress),
            "PausePanel": ref(pause_panel),
            "failpanel": ref(fail_panel),
            "completepanel": ref(complete_panel),
            "Loading": ref(loading),
            "musicClips": [asset("synth:music_gameplay"), asset("synth:music_menu")],
            "missionText": ref(mission_name),
            "effectColor": [d for _, _, _, d in LANDSCAPES],
            "Enviornments": [ref(r) for r in roots],
        }}]

    effects = effects_player()
    # The effect player comes before the level controller so that its start-up runs first too.
    objects = [effects, level, sun, chase, free_camera, switch, skid] + roots + weathers + [canvas]
    scene = {
        "format": 1,
        "render": {"fog": True, "fogColor": "#99AEBDFF", "fogDensity": 0.003, "ambient": "#6A707AFF",
                   "sky": "#8FB3D6FF"},
        "objects": objects,
    }
    write(OUT, scene)


if __name__ == "__main__":
    build()
    write_box_template()
    write_vehicle_templates()
