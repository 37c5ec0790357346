#!/usr/bin/env python3
"""Writes assets/scenes/gameplay.json: the three landscapes, the level controller, the chase
camera, the touch controls and the HUD with its panels."""
import os

from scenekit import (anchored, asset, bind, button, comp, image, new_id, obj, rect, ref, reset_ids, stretch, text,
                      write)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "scenes", "gameplay.json")

# Must match game/gameplay/landscape.cpp: the straight's centre line and the flat height
# (0.35 of each landscape's relief).
STRAIGHT_X = 384.0
SPAWN_Z = 60.0
LANDSCAPES = [
    # name, terrain asset, relief (m), weather, dust colour
    ("Snow", "landscape:snow", 26, "Snowfall", "#E6EEF5FF"),
    ("Green", "landscape:green", 30, "Pollen", "#8C7A55FF"),
    ("Desert", "landscape:desert", 16, "Blowing Sand", "#E0B27AFF"),
]


def landscape_root(name, terrain, relief):
    flat = relief * 0.35
    spawn = obj("Spawn", position=[STRAIGHT_X, flat + 0.9, SPAWN_Z], rotation=[0, 0, 0])
    anchors = []
    for i in range(8):
        z = 180 + i * 45
        x = STRAIGHT_X + (-4 if i % 2 == 0 else 4)
        anchors.append(obj("Anchor %d" % (i + 1), position=[x, flat + 0.75, z]))
    boxes = obj("Boxes", children=anchors)
    ground = obj("Ground",
                 comp("TerrainRenderer", terrain=asset(terrain), chunkCells=32, lodDistance=140),
                 comp("TerrainCollider", terrain=asset(terrain)),
                 tag="Ground", layer="Ground")
    # Invisible walls just inside the rim keep the vehicle on the map.
    walls = []
    size = 768.0
    for wname, pos, scale in [("North", [size / 2, 20, size - 6], [size, 60, 4]),
                              ("South", [size / 2, 20, 6], [size, 60, 4]),
                              ("East", [size - 6, 20, size / 2], [4, 60, size]),
                              ("West", [6, 20, size / 2], [4, 60, size])]:
        walls.append(obj("Wall " + wname, comp("BoxCollider", size=[1, 1, 1]), position=pos, scale=scale))
    root = obj(name, children=[ground, spawn, boxes, obj("Boundary", children=walls)], active=False)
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


def panel(name, title, buttons, color="#000000A0"):
    box_children = [text("Title", title, anchored((0.5, 1), (0, -30), (560, 70)), size=46, bold=True,
                         outline=True)]
    for i, (label, binding, tint) in enumerate(buttons):
        box_children.append(button(label, label, anchored((0.5, 0), (0, 40 + i * 90), (320, 70), (0.5, 0)),
                                   [binding], color=tint))
    box = image("Box", anchored((0.5, 0.5), (0, 0), (600, 150 + 90 * len(buttons))), "#1E2630E8", radius=22,
                children=box_children)
    return image(name, stretch(), color, children=[box], active=False)


def build():
    reset_ids()
    roots, spawns, weathers = [], [], []
    for name, terrain, relief, wname, dust in LANDSCAPES:
        r, s = landscape_root(name, terrain, relief)
        roots.append(r)
        spawns.append(s)
    weather_colors = {"Snowfall": "#FFFFFFE6", "Pollen": "#F4F0B0C0", "Blowing Sand": "#E8C08A70"}
    for name, _, _, wname, _ in LANDSCAPES:
        weathers.append(weather(wname, weather_colors[wname], wname))

    level = obj("Level Controller")  # filled below, once the HUD exists
    music = obj("Music", comp("AudioSource", loop=True, volume=0.4, playOnAwake=False))
    level["children"] = [music]

    sun = obj("Main Light", comp("Light", type=0, color="#DFB97EFF", intensity=1.1), tag="MainLight",
              rotation=[48, -35, 0], position=[0, 60, 0])

    camera_comp = comp("Camera", fieldOfView=60, nearClip=0.3, farClip=900, clearFlags=0)
    car_camera = comp("VantorCarCamera", cam=ref(camera_comp), distance=6.5, height=2.3)
    chase = obj("Chase Camera", camera_comp, comp("AudioListener"), car_camera, comp("VantorCamManager"),
                comp("ChaseCameraBinding", cam=ref(car_camera)), tag="MainCamera",
                position=[STRAIGHT_X, 14, SPAWN_Z - 8], rotation=[12, 0, 0])
    skid = obj("Skidmarks", comp("VantorSkidmarks"))

    # ---- HUD ----
    gm_comp_id = new_id()

    def gm(method, arg=None):
        return bind(level, "GameManager", method, arg)

    clock = text("Clock", "5:00", anchored((0.5, 1), (0, -18), (260, 64)), size=48, bold=True, outline=True)
    mission_name = text("Mission", "Travel", anchored((0, 1), (28, -18), (360, 40)), size=28, align=0,
                        outline=True)
    progress = text("Progress", "0/0", anchored((0, 1), (28, -58), (360, 52)), size=40, align=0, bold=True,
                    outline=True)
    pause_button = button("Pause Button", "II", anchored((1, 1), (-24, -18), (76, 76)), [gm("PauseGame")],
                          color="#1E2630C0", size=34)

    drift_count = text("Count", "0", anchored((1, 0.5), (52, 0), (80, 44)), size=34, bold=True, outline=True)
    fill = image("Fill", stretch(), "#F4A33AFF", radius=10)
    fill_area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (-8, -8)), children=[fill])
    drift_slider_comp = comp("Slider", minValue=0, maxValue=100, value=0, fillRect=ref(fill["components"][0]),
                             interactable=False)
    drift = obj("Drift Meter", anchored((0.5, 1), (0, -96), (420, 26)),
                comp("Image", color="#0E1318C0", cornerRadius=12), drift_slider_comp,
                children=[fill_area, drift_count, text("Label", "DRIFT", anchored((0, 0.5), (-60, 0), (100, 40)),
                                                        size=24, bold=True, outline=True)],
                active=False)

    pause_panel = panel("Pause Panel", "Paused", [("Resume", gm("PauseGame"), "#3C8D40FF"),
                                                  ("Restart", gm("Restart"), "#C9822EFF"),
                                                  ("Menu", gm("Menu"), "#47607AFF")])
    fail_panel = panel("Fail Panel", "Out of time", [("Restart", gm("Restart"), "#C9822EFF"),
                                                     ("Menu", gm("Menu"), "#47607AFF")])
    complete_panel = panel("Complete Panel", "Mission complete!", [("Next", gm("next"), "#3C8D40FF")])

    bar_fill = image("Fill", stretch(), "#F4A33AFF", radius=12)
    bar_area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (-8, -8)), children=[bar_fill])
    bar = obj("Bar", anchored((0.5, 0.3), (0, 0), (700, 34)), comp("Image", color="#0E1318FF", cornerRadius=16),
              comp("Slider", minValue=0, maxValue=1, value=0, fillRect=ref(bar_fill["components"][0]),
                   interactable=False), children=[bar_area])
    loading = image("Loading", stretch(), "#11161CFF",
                    children=[text("Title", "Loading...", anchored((0.5, 0.55), (0, 0), (600, 80)), size=52,
                                   bold=True), bar], active=False)

    wheel_on = button("Steering Wheel On", "Wheel", anchored((0.5, 0), (-70, 16), (120, 48), (0.5, 0)),
                      [gm("Steering_wheel_on")], color="#1E2630B0", size=22)
    wheel_off = button("Steering Wheel Off", "Buttons", anchored((0.5, 0), (70, 16), (120, 48), (0.5, 0)),
                       [gm("Steering_wheel_off")], color="#1E2630B0", size=22)

    # Touch controls: held pedals and buttons on the right, steering on the left.
    def hold(name, label, r, color="#FFFFFF40", on_press=(), on_release=()):
        return obj(name, r, comp("Image", color=color, cornerRadius=18),
                   comp("HoldButton", onPress=list(on_press), onRelease=list(on_release)),
                   children=[text("Label", label, stretch(), size=26, bold=True, outline=True)])

    touch = obj("Touch Controls", stretch())
    gas = hold("Gas", "GAS", anchored((1, 0), (-30, 30), (130, 170)), "#3C8D4070")
    brake = hold("Brake", "BRAKE", anchored((1, 0), (-180, 30), (130, 120)), "#B0403A70")
    left = hold("Left", "<", anchored((0, 0), (30, 30), (130, 130)))
    right = hold("Right", ">", anchored((0, 0), (180, 30), (130, 130)))
    handbrake = hold("Handbrake", "HAND", anchored((1, 0), (-330, 30), (110, 90)))
    boost = hold("Boost", "NITRO", anchored((1, 0), (-30, 220), (130, 80)), "#2E7BC970",
                 on_press=[bind(touch, "VantorMobileButtons", "ns_true")],
                 on_release=[bind(touch, "VantorMobileButtons", "ns_false")])
    camera_button = button("Camera", "CAM", anchored((1, 1), (-120, -18), (76, 76)),
                           [bind(touch, "VantorMobileButtons", "ChangeCamera")], color="#1E2630C0", size=22)
    wheel = obj("Steering Wheel", anchored((0, 0), (40, 30), (240, 240)),
                comp("Image", color="#FFFFFF30", cornerRadius=120), comp("VantorSteeringWheel"),
                children=[text("Label", "WHEEL", stretch(), size=24, bold=True)], active=False)
    touch["components"].append(comp("VantorMobileButtons", gasButton=ref(gas), brakeButton=ref(brake),
                                    leftButton=ref(left), rightButton=ref(right), steeringWheel=ref(wheel),
                                    handbrakeButton=ref(handbrake), boostButton=ref(boost)))
    touch["children"] = [gas, brake, left, right, handbrake, boost, camera_button, wheel]

    canvas = obj("Canvas", comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5),
                 children=[touch, clock, mission_name, progress, pause_button, drift, wheel_on, wheel_off,
                           pause_panel, fail_panel, complete_panel, loading])

    level["components"] = [{
        "type": "GameManager", "id": gm_comp_id,
        "fields": {
            "Players": [asset("templates/vehicles/suv.json")],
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
            "effectColor": [d for _, _, _, _, d in LANDSCAPES],
            "Enviornments": [ref(r) for r in roots],
        }}]

    objects = [level, sun, chase, skid] + roots + weathers + [canvas]
    scene = {
        "format": 1,
        "render": {"fog": True, "fogColor": "#99AEBDFF", "fogDensity": 0.003, "ambient": "#6A707AFF",
                   "sky": "#8FB3D6FF"},
        "objects": objects,
    }
    write(OUT, scene)


if __name__ == "__main__":
    build()
