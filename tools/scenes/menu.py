#!/usr/bin/env python3
"""Writes assets/scenes/menu.json: the main menu over the green hills, the showroom with its
turntable, the landscape and level selection, the dialogs, the settings panel and the loading
screen. The showroom's vehicles come from assets/settings/vehicles.json."""
import copy
import json
import os

from scenekit import (anchored, asset, backing, bind, button, comp, frame_counter, image, new_id, obj, rect, ref,
                      reset_ids, stretch, text,
                      write)

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
OUT = os.path.join(ASSETS, "scenes", "menu.json")

LEVELS = 16
SHOWROOM = [384.0, 160.0, 384.0]  # far above the hills, out of the menu camera's view
PANEL = "#1E2630E8"
GREEN, ORANGE, BLUE, GREY, RED = "#3C8D40FF", "#C9822EFF", "#47607AFF", "#55606BFF", "#A8413AFF"


def load_json(path):
    with open(os.path.join(ASSETS, path)) as f:
        return json.load(f)


# ---- the showroom's vehicles: display copies of the vehicle templates -----------------------------

VISUAL = {"MeshRenderer"}


def resolve(o):
    """A template instance with its template's root merged in (components and children appended)."""
    if "template" not in o:
        return o
    root = resolve(copy.deepcopy(load_json(o["template"])["objects"][0]))
    for k, v in o.items():
        if k in ("template", "components", "children", "id"):
            continue
        root[k] = v
    root.pop("overrides", None)
    for ov in o.get("overrides", []):
        target = root
        for name in filter(None, ov.get("path", "").split("/")):
            target = next(ch for ch in target.get("children", []) if ch.get("name") == name)
        for k, v in ov.items():
            if k not in ("path", "components"):
                target[k] = v
        for oc in ov.get("components", []):
            c = next(c for c in target.get("components", []) if c["type"] == oc["type"])
            if "enabled" in oc:
                c["enabled"] = oc["enabled"]
            c.setdefault("fields", {}).update(oc.get("fields", {}))
    root["components"] = root.get("components", []) + o.get("components", [])
    root["children"] = root.get("children", []) + o.get("children", [])
    return root


def display_copy(o):
    """Only what is drawn: mesh renderers and their transforms, no physics, no tags, no effects."""
    o = resolve(o)
    if o.get("active", True) is False:
        return None
    kids = [c for c in (display_copy(ch) for ch in o.get("children", [])) if c]
    comps = [{"type": c["type"], "id": new_id(), "fields": c.get("fields", {})}
             for c in o.get("components", []) if c["type"] in VISUAL and c.get("enabled", True)]
    if not kids and not comps:
        return None
    d = {"id": new_id(), "name": o.get("name", "Part")}
    for k in ("position", "rotation", "scale"):
        if k in o:
            d[k] = o[k]
    if comps:
        d["components"] = comps
    if kids:
        d["children"] = kids
    return d


# The platform is the unit cylinder (2 m tall) at this height and vertical scale: its top is where
# the tyres stand and the blob shadow lies.
PLATFORM_Y, PLATFORM_SCALE_Y = 0.2, 0.2
PLATFORM_TOP = PLATFORM_Y + PLATFORM_SCALE_Y


def lowest_tyre(o, y=0.0):
    """The lowest point of the wheels below the vehicle's origin, from their colliders' radius."""
    y += o.get("position", [0, 0, 0])[1]
    low = None
    for c in o.get("components", []):
        if c["type"] == "WheelCollider":
            low = y - c.get("fields", {}).get("radius", 0.38)
    for ch in o.get("children", []):
        c = lowest_tyre(ch, y)
        if c is not None and (low is None or c < low):
            low = c
    return low


def vehicle_model(v, index):
    full = resolve(copy.deepcopy(load_json(v["template"])["objects"][0]))
    model = display_copy(full)
    model["name"] = "Car %d" % index
    low = lowest_tyre(dict(full, position=[0, 0, 0]))
    model["position"] = [0, round(PLATFORM_TOP - (low if low is not None else -0.43), 3), 0]  # on the platform
    for part in model.get("children", []):
        if part["name"] == "Blob Shadow":  # a contact shade on the platform under the tyres
            part["position"] = [0, round((low if low is not None else -0.43) + 0.012, 3), 0]
            # where the sun's shadow map is drawn the platform catches the car's real shadow
            for c in part.get("components", []):
                if c["type"] == "MeshRenderer":
                    c["fields"]["shadowStandIn"] = True
    model["rotation"] = [0, 0, 0]
    model["active"] = index == 0
    return model


# ---- 3-D content ---------------------------------------------------------------------------------

def lit_box(name, pos, scale, color, rot=(0, 0, 0), mesh="mesh:cube"):
    return obj(name, comp("MeshRenderer", mesh=asset(mesh), materials=[asset("material:lit")], color=color),
               position=list(pos), scale=list(scale), rotation=list(rot))


def showroom(vehicles):
    cars = [vehicle_model(v, i) for i, v in enumerate(vehicles)]
    platform = lit_box("Platform", (0, PLATFORM_Y, 0), (7, PLATFORM_SCALE_Y, 7), "#5E6670FF", mesh="mesh:cylinder")
    rim = lit_box("Rim", (0, 0.12, 0), (7.5, 0.12, 7.5), "#F4A33AFF", mesh="mesh:cylinder")
    table = obj("Turntable", comp("Turntable", degreesPerSecond=18), children=[rim, platform] + cars)
    room = [
        lit_box("Floor", (0, -0.05, 0), (40, 0.1, 40), "#2A3038FF"),
        lit_box("Back Wall", (0, 6, 12), (40, 12, 0.4), "#3A4552FF"),
        lit_box("Left Wall", (-14, 6, 0), (0.4, 12, 40), "#34404CFF"),
        lit_box("Right Wall", (14, 6, 0), (0.4, 12, 40), "#34404CFF"),
        lit_box("Light Strip", (0, 8.5, 11.7), (24, 0.3, 0.1), "#FFF4D0FF"),
    ]
    lamps = [obj("Lamp %d" % i, comp("Light", type=1, color=c, intensity=i2, range=16), position=list(p))
             for i, (p, c, i2) in enumerate([((-5, 6, -4), "#FFE9C8FF", 0.9), ((6, 5, 1), "#C8DCFFFF", 0.7),
                                              ((0, 7, 8), "#FFFFFFFF", 0.6)])]
    cam = comp("Camera", fieldOfView=42, nearClip=0.2, farClip=120, clearFlags=1, clearColor="#1A1F26FF", hdr=True)
    camera = obj("Showroom Camera", cam, tag="MainCamera", position=[0, 3.6, -13], rotation=[11, 0, 0],
                 active=False)
    root = obj("Showroom", children=[table, camera] + room + lamps, position=SHOWROOM)
    return root, camera, cars


# ---- UI helpers ----------------------------------------------------------------------------------

def label_button(name, label, r, bindings, color=GREEN, size=30):
    return button(name, label, r, bindings, color=color, size=size)


def title(name, content, r, size=52):
    return text(name, content, r, size=size, bold=True, outline=True)


def dialog(name, heading, body, buttons, height=300):
    kids = [title("Title", heading, anchored((0.5, 1), (0, -24), (620, 60), (0.5, 1)), size=40),
            text("Body", body, anchored((0.5, 1), (0, -92), (600, 80), (0.5, 1)), size=28)]
    n = len(buttons)
    for i, (label, bindings, color) in enumerate(buttons):
        x = (i - (n - 1) / 2) * 250
        kids.append(label_button(label, label, anchored((0.5, 0), (x, 30), (220, 70), (0.5, 0)), bindings, color))
    box = image("Box", anchored((0.5, 0.5), (0, 0), (680, height)), PANEL, radius=22, children=kids)
    return image(name, stretch(), "#000000A0", children=[box], active=False)


def ad_panel():
    """A small panel from the settings screen where a player can try every kind of ad."""
    holder = obj("Ad Panel")
    h = lambda m: [bind(holder, "Implementation", m)]
    toggle = lambda m: [bind(holder, "PanelToggle", m)]
    coins = text("Coins", "0", anchored((0.5, 1), (0, -70), (400, 50)), size=40, bold=True, color="#F4A33AFF")
    inter = button("Interstitial", "Interstitial", anchored((0.5, 0.5), (-170, 30), (300, 70)), h("ShowInterstitial"))
    reward = button("Rewarded", "Rewarded video", anchored((0.5, 0.5), (170, 30), (300, 70)), h("ShowRewardedVideo"))
    box = image("Box", anchored((0.5, 0.5), (0, 0), (760, 440)), "#1B2230F0", radius=22, children=[
        text("Title", "Ad test panel", anchored((0.5, 1), (0, -25), (600, 40)), size=30), coins, inter, reward,
        button("Banner", "Show banner", anchored((0.5, 0.5), (-250, -60), (220, 64)), h("ShawBanner"), size=24),
        button("HideBanner", "Hide banner", anchored((0.5, 0.5), (0, -60), (220, 64)), h("HideBanner"), size=24),
        button("Forced", "First network", anchored((0.5, 0.5), (250, -60), (220, 64)), h("admobInit"), size=24),
        button("Close", "Close", anchored((0.5, 0), (0, 25), (200, 60), (0.5, 0)), toggle("Close"),
               color="#C0392BFF")])
    panel = image("Panel", stretch(), "#000000A0", children=[box], active=False)
    holder["components"] = [comp("Implementation", coinsText=ref(coins), intersttialButton=ref(inter),
                                 rewardedButton=ref(reward)),
                            comp("PanelToggle", panel=ref(panel))]
    holder["children"] = [panel]
    return holder, button("Ads", "Ad test", anchored((0.5, 0), (0, 20), (200, 56), (0.5, 0)), toggle("Open"),
                          size=24)


def build():
    reset_ids()
    vehicles = load_json("settings/vehicles.json")["vehicles"]
    controller = obj("Menu Controller")
    menu_comp_id = new_id()

    def mm(method, arg=None):
        return bind(controller, "MainMenu", method, arg)

    # ---- 3-D ----
    # The gameplay's own ground material: the plain lit one shades every face flat, which turns the
    # hills into facets and the skirts between chunks of different detail into dark dotted seams.
    terrain = obj("Hills", comp("TerrainRenderer", terrain=asset("landscape:green"), chunkCells=32, lodDistance=160,
                                material=asset("materials/terrain_green.json")),
                  layer="Ground")
    sun = obj("Sun", comp("Light", type=0, color="#FFE2B8FF", intensity=1.15), rotation=[40, -30, 0])
    cam1_comp = comp("Camera", fieldOfView=55, nearClip=0.5, farClip=900, clearFlags=0, hdr=True)
    cam1 = obj("Menu Camera", cam1_comp, comp("AudioListener"), tag="MainCamera",
               position=[250, 62, 150], rotation=[14, 38, 0])
    music = obj("Music", comp("AudioSource", clip=asset("synth:music_menu"), loop=True, volume=0.35,
                              playOnAwake=True, music=True))
    room, cam2, cars = showroom(vehicles)
    showroom_comp_id = new_id()

    def sc(method):
        return bind(room, "VantorCarChange", method)

    # ---- earnings (over every screen) ----
    earning_text = text("Amount", "0", anchored((1, 0.5), (-18, 0), (160, 50), (1, 0.5)), size=34, bold=True,
                        align=2, color="#FFD86BFF")
    # Top right, clear of the banner strip at the top centre down to a 4:3 screen.
    cash = image("Earnings", anchored((1, 1), (-20, -16), (280, 62), (1, 1)), "#0E1318C8", radius=18,
                 children=[text("Label", "CASH", anchored((0, 0.5), (18, 0), (90, 50), (0, 0.5)), size=24,
                                bold=True, align=0, color="#C8D2DCFF"), earning_text])
    # Below the earnings box; every screen keeps its own content below y 150 on the right.
    free_cash = label_button("Free Cash", "+ FREE CASH", anchored((1, 1), (-20, -86), (220, 56), (1, 1)),
                             [mm("FreeCashButton")], color=ORANGE, size=24)

    # ---- main menu ----
    small = [("Settings", None), ("Achievements", mm("ShowAchievement")), ("Leaderboard", mm("ShowLeaderboard")),
             ("More Games", mm("More")), ("Rate Us", mm("RateUs")), ("Privacy", mm("PP")), ("Quit", mm("AskQuit"))]
    settings_holder = obj("Settings")  # filled below; its qualitysetting starts with the scene
    # Each as wide as its word needs, with room at the ends; the row still fits a 4:3 screen.
    widths = {"Achievements": 172, "Leaderboard": 160, "More Games": 160, "Quit": 120}
    gap = 6
    total = sum(widths.get(label, 140) for label, _ in small) + gap * (len(small) - 1)
    row, left = [], -total / 2
    for label, b in small:
        w = widths.get(label, 140)
        x = left + w / 2
        left += w + gap
        bindings = [b] if b else [bind(settings_holder, "qualitysetting", "settingButton")]
        row.append(label_button(label, label, anchored((0.5, 0), (x, 30), (w, 58), (0.5, 0)), bindings,
                                color="#A8413AD8" if label == "Quit" else "#1E2630D8", size=18))
    subtitle = text("Subtitle", "Snow, green hills and desert: sixteen missions",
                    anchored((0.5, 1), (0, -240), (700, 40), (0.5, 1)), size=26, outline=True)
    main_screen = obj("Main Menu", stretch(), children=[
        title("Title", "OFFROAD MISSIONS", anchored((0.5, 1), (0, -150), (700, 80), (0.5, 1)), size=64),
        # The small line stands over the moving landscape: a plate keeps it readable.
        backing("Subtitle Plate", [subtitle], radius=12, padding=(14, 2)),
        subtitle,
        label_button("Play", "PLAY", anchored((0.5, 0.5), (0, -40), (320, 100)), [mm("Mainplay")], size=48),
    ] + row)

    # ---- vehicle selection (the showroom's widgets) ----
    spec_image = comp("Image", texture=asset("specbars:%d,%d,%d" % (vehicles[0]["speed"], vehicles[0]["power"],
                                                                   vehicles[0]["grip"])))
    spec_rows = [text(n, n, anchored((0, 1), (16, -20 - i * 52), (110, 40), (0, 1)), size=24, bold=True, align=0)
                 for i, n in enumerate(["SPEED", "POWER", "GRIP"])]
    spec_panel = image("Specs", anchored((1, 1), (-20, -156), (400, 170), (1, 1)), "#0E1318C0", radius=16,
                       children=spec_rows + [obj("Bars", anchored((0, 1), (128, -14), (256, 150), (0, 1)),
                                                 spec_image)])
    # Above the price, clear of the banner at the top whatever the name's length.
    name_text = text("Name", vehicles[0]["name"], anchored((0.5, 0), (0, 196), (600, 56), (0.5, 0)), size=40,
                     bold=True, outline=True)
    # A dark plate behind the name: without it the white letters run over the platform's yellow rim.
    name_plate = image("Name Plate", anchored((0.5, 0), (0, 196), (440, 56), (0.5, 0)), "#0E1318A8", radius=16)
    name_plate["components"][1]["fields"]["blocksPointer"] = False
    lock_image = comp("Image", texture=asset("icon:lock"))
    lock = obj("Lock", anchored((0, 0.5), (14, 0), (48, 48), (0, 0.5)), lock_image, active=False)
    price_text = text("Price", "Owned", anchored((0.5, 0.5), (0, 0), (220, 56)), size=36, bold=True,
                      color="#FFD86BFF")
    price_box = image("Price Box", anchored((0.5, 0), (0, 118), (300, 70), (0.5, 0)), "#0E1318D0", radius=16,
                      children=[lock, price_text])
    buy_button = label_button("Buy", "BUY", anchored((0.5, 0), (-130, 26), (220, 76), (0.5, 0)), [sc("Buy")],
                              color=ORANGE)
    start_button = label_button("Start", "START", anchored((0.5, 0), (130, 26), (220, 76), (0.5, 0)),
                                [mm("LetsStart")])
    # Unavailable reads as switched off, not as a darker green or orange: the start button's face
    # is white and its colours come from the tint, so that switched off it is the slate of the
    # buy button's switched-off face (buyOffColor under the same tint).
    off_tint = [0.42, 0.45, 0.5, 0.75]
    for b in (buy_button, start_button):
        b["components"][2]["fields"]["disabledColor"] = off_tint
    start_button["components"][1]["fields"]["color"] = "#FFFFFFFF"
    start_button["components"][2]["fields"].update(
        normalColor=GREEN, hoverColor="#4FA854FF", pressedColor="#2E6E31FF",
        disabledColor=[round(c * t, 4) for c, t in zip([0x33 / 255, 0x3A / 255, 0x44 / 255], off_tint)] + [0.75])

    # A press on a switched-off start or buy button says which vehicle to buy first; the
    # catchers draw nothing and are shown only while their button is off.
    def refusal(name, method):
        return obj(name, stretch(), comp("Image", color="#00000000"), comp("Button", onClick=[sc(method)]),
                   active=False)

    start_refused = refusal("Refused", "RefusedStart")
    buy_refused = refusal("Refused", "RefusedBuy")
    start_button["children"].append(start_refused)
    buy_button["children"].append(buy_refused)
    hint = text("Hint", "", anchored((0.5, 0), (0, 272), (760, 40), (0.5, 0)), size=26, bold=True,
                color="#FF8C7AFF", active=False)
    hint_plate = backing("Hint Plate", [hint], color="#0E1318D0", radius=12, padding=(14, 4))
    vehicle_screen = obj("Vehicle Selection", stretch(), children=[
        name_plate, name_text, spec_panel, price_box, buy_button, start_button, hint_plate, hint,
        # Low enough to pass under the speed, power and grip bars on a 21:9 screen.
        label_button("Left", "<", anchored((0, 0.5), (24, -70), (90, 100), (0, 0.5)), [sc("Left")],
                     color="#1E2630D8", size=56),
        label_button("Right", ">", anchored((1, 0.5), (-24, -70), (90, 100), (1, 0.5)), [sc("Right")],
                     color="#1E2630D8", size=56),
        label_button("Back", "BACK", anchored((0, 0), (24, 26), (170, 66), (0, 0)), [mm("mainm")], color=BLUE,
                     size=26),
    ], active=False)
    buy_dialog = dialog("Buy Dialog", "Buy this vehicle?", "The price is taken from your cash.",
                        [("Yes", [sc("YesBuyThisCar")], GREEN), ("No", [sc("CloseBuyDialog")], GREY)])
    no_cash = dialog("Insufficient Cash", "Not enough cash", "Finish missions or watch a video to earn more.",
                     [("OK", [sc("CloseInsufficentCash")], GREY),
                      ("Free Cash", [sc("CloseInsufficentCash"), mm("FreeCashButton")], ORANGE)])

    # ---- landscape selection ----
    landscapes = [("Snow", "snow"), ("Green Hills", "green"), ("Desert", "desert")]
    blacks, mode_buttons = [], []
    for i, (label, art) in enumerate(landscapes):
        strip = image("Name Strip", anchored((0.5, 0), (0, 0), (340, 64), (0.5, 0)), "#000000A8",
                      children=[text("Label", label, stretch(), size=34, bold=True)])
        blacks.append(strip)
        x = (i - 1) * 380
        mode_buttons.append(obj(label, anchored((0.5, 0.5), (x, 0), (340, 240)),
                                comp("Image", texture=asset("landscapeart:" + art), cornerRadius=0),
                                comp("Button", onClick=[mm("SelectMode", i)]), children=[strip]))
    mode_screen = obj("Mode Selection", stretch(), children=[
        title("Title", "Choose a landscape", anchored((0.5, 1), (0, -100), (900, 70), (0.5, 1)), size=50),
    ] + mode_buttons + [
        label_button("Back", "BACK", anchored((0, 0), (24, 26), (170, 66), (0, 0)), [mm("VehicleSelect")],
                     color=BLUE, size=26)], active=False)

    # ---- level selection ----
    def locked_tile(k):
        """Over a locked tile: a padlock and the number; a press says what opens it."""
        return obj("Locked", stretch(), comp("Image", color="#00000000"),
                   comp("Button", onClick=[mm("LockedLevel", k)]),
                   children=[obj("Padlock", anchored((0.5, 1), (0, -10), (34, 34), (0.5, 1)),
                                 comp("Image", texture=asset("icon:lock"))),
                             text("Number", str(k + 1), anchored((0.5, 0), (0, 8), (60, 40), (0.5, 0)), size=30,
                                  bold=True, color="#9AA4AEFF")], active=False)

    def done_mark():
        return text("Done", "\u2713", anchored((1, 1), (-2, -2), (24, 24), (1, 1)), size=22, bold=True,
                    color="#9CF08CFF", outline=True, active=False)

    level_buttons = []
    for k in range(LEVELS):
        col, r = k % 8, k // 8
        x, y = (col - 3.5) * 128, 60 - r * 118
        level_buttons.append(obj("Level %d" % (k + 1), anchored((0.5, 0.5), (x, y), (112, 100)),
                                 comp("Image", color="#FFFFFFFF", cornerRadius=16),
                                 # Tinted, so a locked button turns solid slate instead of see-through.
                                 comp("Button", onClick=[mm("SelectLevel", k)], normalColor="#3C8D40FF",
                                      hoverColor="#4FA854FF", pressedColor="#2E6E31FF",
                                      disabledColor="#3A4048FF"),
                                 children=[text("Label", str(k + 1), anchored((0.5, 0.5), (0, 0), (56, 48)), size=40,
                                                bold=True, outline=True), locked_tile(k), done_mark(),
                                           image("Selected", anchored((0.5, 0), (0, 6), (72, 6), (0.5, 0)),
                                                 "#FFD86BFF", radius=3, active=False)]))
    container = obj("Buttons", anchored((0.5, 0.5), (0, 40), (1030, 260)), children=level_buttons)
    mission_text = text("Mission", "", anchored((0.5, 0), (0, 160), (760, 48), (0.5, 0)), size=34,
                        bold=True, outline=True, color="#FFD86BFF")
    level_details = text("Details", "", anchored((0.5, 0), (0, 116), (620, 38), (0.5, 0)), size=26, outline=True)
    # Sized so that the longest landscape name stays clear of + FREE CASH on a 4:3 screen.
    level_title = title("Title", "Choose a level", anchored((0.5, 1), (0, -92), (760, 64), (0.5, 1)), size=40)
    # A backdrop: the showroom's car stays behind the grid, not in it.
    level_screen = obj("Level Selection", stretch(), comp("Image", color="#11161CF2"), children=[
        level_title,
        container, mission_text, level_details,
        label_button("Play", "PLAY", anchored((0.5, 0), (0, 26), (260, 80), (0.5, 0)), [mm("Play")], size=40),
        label_button("Skip", "SKIP LEVEL", anchored((1, 0), (-24, 26), (220, 66), (1, 0)), [mm("SkipButton")],
                     color=ORANGE, size=24),
        label_button("Back", "BACK", anchored((0, 0), (24, 26), (170, 66), (0, 0)), [mm("modeSelect")], color=BLUE,
                     size=26),
    ], active=False)

    skip_dialog = dialog("Skip Dialog", "Skip a level?", "Unlock the next level without playing it.",
                         [("Unlock", [mm("YesSkipThisLevel"), mm("NoSkip")], GREEN), ("No", [mm("NoSkip")], GREY)])
    toast = text("Toast", "", anchored((0.5, 0), (0, 104), (760, 44), (0.5, 0)), size=26, outline=True,
                 color="#FFD86BFF", active=False)
    quit_dialog = dialog("Quit Dialog", "Quit the game?", "Your progress is saved.",
                         [("Quit", [mm("Quit")], RED), ("Stay", [mm("CloseQuit")], GREY)], height=280)
    free_dialog = dialog("Free Cash Dialog", "Free cash", "Watch a video to the end and earn 100 cash.",
                         [("Watch", [mm("IncreamentEarning")], ORANGE), ("Close", [mm("CloseFreeCash")], GREY)])

    # ---- settings panel ----
    def q(method):
        return bind(settings_holder, "qualitysetting", method)

    marks, choice_buttons = [], []
    for i, (label, method) in enumerate([("Low", "QualityLow"), ("Medium", "QualityMedium"),
                                         ("High", "QualityHigh")]):
        mark = image("Mark", anchored((0.5, 0), (0, -16), (150, 8), (0.5, 1)), "#FFD86BFF", radius=4, active=False)
        marks.append(mark)
        choice_buttons.append(obj(label, anchored((0.5, 0.5), ((i - 1) * 190, 128), (170, 56)),
                                  comp("Image", color=BLUE, cornerRadius=14), comp("Button", onClick=[q(method)]),
                                  children=[text("Label", label, stretch(), size=30, bold=True), mark]))
    ad_holder, ad_open = ad_panel()
    ad_open["components"][0] = rect((0.5, 0.5), (0.5, 0.5), (240, -190), (220, 50))
    screen_id = new_id()

    def ss(method):
        return bind(settings_holder, "SettingsScreen", method)

    def volume_row(name, y, method, lo=0, hi=100):
        f = image("Fill", stretch(), "#F4A33AFF", radius=8)
        area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (0, 0)), children=[f])
        slider = comp("Slider", minValue=lo, maxValue=hi, wholeNumbers=True, value=100,
                      fillRect=ref(f["components"][0]), onValueChanged=[ss(method)])
        bar = obj(name + " Slider", anchored((0.5, 0.5), (90, y), (400, 30)), comp("Image", color="#0E1318FF",
                                                                               cornerRadius=10),
                  slider, children=[area])
        label = text(name + " Label", name, anchored((0.5, 0.5), (-230, y), (170, 36)), size=28, align=0, bold=True)
        # The figure beside the bar: half a bar of steering is 100 %, not half of anything.
        value = text(name + " Value", "", anchored((0.5, 0.5), (336, y), (76, 36)), size=22, align=2, bold=True,
                     color="#C8D2DCFF")
        value_texts.append(ref(value["components"][1]))
        return [label, bar, value], slider

    value_texts = []
    master_row, master_slider = volume_row("Master", 50, "SetMasterVolume")
    music_row, music_slider = volume_row("Music", 8, "SetMusicVolume")
    effects_row, effects_slider = volume_row("Effects", -34, "SetEffectsVolume")
    # How quickly the steering answers, 50 to 150 per cent of the tuned speed.
    steering_row, steering_slider = volume_row("Steering", -76, "SetSteeringSensitivity", 50, 150)
    touch_button = label_button("Touch", "Touch: Auto", anchored((0.5, 0.5), (-240, -120), (220, 50)),
                                [ss("NextTouchMode")], color=BLUE, size=20)
    full_button = label_button("Full Screen", "Full screen: Off", anchored((0.5, 0.5), (0, -120), (220, 50)),
                               [ss("ToggleFullScreen")], color=BLUE, size=20)
    pad_button = label_button("Gamepad", "Gamepad: On", anchored((0.5, 0.5), (240, -120), (220, 50)),
                              [ss("ToggleGamepad")], color=BLUE, size=20)
    fps_button = label_button("Frame Rate", "Frame rate: Off", anchored((0.5, 0.5), (-240, -190), (220, 50)),
                              [ss("ToggleFrameRate")], color=BLUE, size=20)

    # The keyboard layout: its own panel over the settings.
    actions = ["Throttle", "Brake / reverse", "Steer left", "Steer right", "Handbrake", "Nitro", "Camera view",
               "Free camera", "Pause", "Reset car"]
    controls_holder = obj("Controls")

    def cs(method, arg=None):
        return bind(controls_holder, "ControlsScreen", method, arg)

    key_rows = []
    for i, name in enumerate(actions):
        x, y = (-180 if i < 5 else 180), 150 - (i % 5) * 58
        key_rows.append(label_button("Key %d" % i, name, anchored((0.5, 0.5), (x, y), (340, 52)), [cs("Rebind", i)],
                                     color=BLUE, size=20))
    key_hint = text("Hint", "", anchored((0.5, 0.5), (0, -140), (680, 32)), size=22, color="#C8D2DCFF")
    controls_box = image("Box", anchored((0.5, 0.5), (0, 0), (760, 500)), PANEL, radius=22, children=[
        title("Title", "Controls", anchored((0.5, 1), (0, -12), (400, 44), (0.5, 1)), size=34)] + key_rows + [
        key_hint,
        label_button("Defaults", "Defaults", anchored((0.5, 0.5), (-130, -200), (220, 50)), [cs("ResetKeys")],
                     color=ORANGE, size=22),
        label_button("Back", "Back", anchored((0.5, 0.5), (130, -200), (220, 50)),
                     [bind(controls_holder, "PanelToggle", "Close")], color=GREY, size=22)])
    controls_panel = image("Panel", stretch(), "#000000A0", children=[controls_box], active=False)
    controls_holder["components"] = [comp("PanelToggle", panel=ref(controls_panel)),
                                     comp("ControlsScreen",
                                          rows=[ref(r["children"][0]["components"][1]) for r in key_rows],
                                          hint=ref(key_hint["components"][1]))]
    controls_holder["children"] = [controls_panel]
    controls_button = label_button("Controls", "Controls", anchored((0.5, 0.5), (0, -190), (220, 50)),
                                   [bind(controls_holder, "PanelToggle", "Open")], color=BLUE, size=20)
    settings_box = image("Box", anchored((0.5, 0.5), (0, 0), (760, 500)), PANEL, radius=22, children=[
        title("Title", "Settings", anchored((0.5, 1), (0, -12), (400, 44), (0.5, 1)), size=34),
        text("Quality Label", "Graphics quality", anchored((0.5, 0.5), (0, 176), (400, 32)), size=24,
             color="#C8D2DCFF")]
        + choice_buttons + master_row + music_row + effects_row + steering_row + [
            touch_button, full_button, pad_button, fps_button, controls_button,
            label_button("Close", "X", anchored((1, 1), (-12, -12), (54, 54), (1, 1)), [q("settingcross")], color=RED,
                         size=30), ad_open])
    settings_panel = image("Panel", stretch(), "#000000A0", children=[settings_box], active=False)
    settings_holder["components"] = [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                     {"type": "SettingsScreen", "id": screen_id, "fields": {
                                         "masterSlider": ref(master_slider), "musicSlider": ref(music_slider),
                                         "effectsSlider": ref(effects_slider),
                                         "steeringSlider": ref(steering_slider),
                                         "touchText": ref(touch_button["children"][0]["components"][1]),
                                         "fullScreenText": ref(full_button["children"][0]["components"][1]),
                                         "frameRateText": ref(fps_button["children"][0]["components"][1]),
                                         "gamepadText": ref(pad_button["children"][0]["components"][1]),
                                         "devButton": ref(ad_open), "valueTexts": value_texts}},
                                     comp("qualitysetting", lowimage=ref(marks[0]), mediumimage=ref(marks[1]),
                                          highimage=ref(marks[2]), settingpannel=ref(settings_panel))]
    settings_holder["children"] = [settings_panel]

    # ---- loading screen ----
    bar_fill = image("Fill", stretch(), "#F4A33AFF", radius=12)
    bar_area = obj("Fill Area", rect((0, 0), (1, 1), (0, 0), (-8, -8)), children=[bar_fill])
    bar = obj("Bar", anchored((0.5, 0.5), (0, -10), (700, 34)), comp("Image", color="#0E1318FF", cornerRadius=16),
              comp("Slider", minValue=0, maxValue=1, value=0, fillRect=ref(bar_fill["components"][0]),
                   interactable=False), children=[bar_area])
    loading_screen = obj("Loading", stretch(), comp("Image", color="#11161CFF"), children=[
        title("Title", "Loading...", anchored((0.5, 0.5), (0, 70), (600, 80)), size=52),
        bar,
        text("Promo", "More offroad games", anchored((0.5, 0), (0, 140), (600, 44), (0.5, 0)), size=28),
        label_button("Promo 1", "Trucks", anchored((0.5, 0), (-130, 40), (220, 80), (0.5, 0)), [], color=BLUE),
        label_button("Promo 2", "Rally", anchored((0.5, 0), (130, 40), (220, 80), (0.5, 0)), [], color=BLUE),
    ], active=False)
    loading_comp = comp("loading")
    loading_screen["components"].append(loading_comp)
    for child, method in ((loading_screen["children"][3], "ad"), (loading_screen["children"][4], "ad1")):
        child["components"][2]["fields"]["onClick"] = [bind(loading_screen, "loading", method)]

    canvas = obj("Canvas", comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5), children=[
        main_screen, vehicle_screen, mode_screen, level_screen, cash, free_cash,
        buy_dialog, no_cash, skip_dialog, free_dialog, quit_dialog, toast, frame_counter(), settings_holder, controls_holder, ad_holder, loading_screen])

    specs = [asset("specbars:%d,%d,%d" % (v["speed"], v["power"], v["grip"])) for v in vehicles]
    room["components"] = [{"type": "VantorCarChange", "id": showroom_comp_id, "fields": {
        "Cars": [ref(c) for c in cars],
        "specs": specs,
        "SpecImage": ref(spec_image),
        "lockImage": ref(lock_image),
        "prices": [v["price"] for v in vehicles],
        "carNames": [v["name"] for v in vehicles],
        "nameText": ref(name_text),
        "earningText": ref(earning_text),
        "priceText": ref(price_text),
        "BuyButton": ref(buy_button),
        "StartBtn": ref(start_button),
        "buyDialog": ref(buy_dialog),
        "buyDialogText": ref(buy_dialog["children"][0]["children"][1]["components"][1]),
        "insufficentcash": ref(no_cash),
        "insufficentcashText": ref(no_cash["children"][0]["children"][1]["components"][1]),
        # The buy button says what the vehicle shown is to the player: owned, for sale (bright
        # when the cash reaches it, grey when it does not) or locked behind the one before it.
        "buyLabel": ref(buy_button["children"][0]["components"][1]),
        "buyColor": ORANGE,
        "buyShortColor": GREY,
        "buyOffColor": "#333A44FF",
        "priceColor": "#FFD86BFF",
        "priceShortColor": "#FF8C7AFF",
        "startRefused": ref(start_refused),
        "buyRefused": ref(buy_refused),
        "hintText": ref(hint["components"][1]),
    }}]
    controller["components"] = [{"type": "MainMenu", "id": menu_comp_id, "fields": {
        "blacks": [ref(b) for b in blacks],
        "VehicleSelection": ref(vehicle_screen),
        "mainmenu": ref(main_screen),
        "LevelSelection": ref(level_screen),
        "modeSelection": ref(mode_screen),
        "cam1": ref(cam1),
        "cam2": ref(cam2),
        "BtnContainer": ref(container),
        "MissionText": ref(mission_text),
        "Loading": ref(loading_screen),
        "SkipDialog": ref(skip_dialog),
        "freedialogue": ref(free_dialog),
        "LevelDetails": ref(level_details["components"][1]),
        "QuitDialog": ref(quit_dialog),
        "Toast": ref(toast["components"][1]),
        "SkipDialogText": ref(skip_dialog["children"][0]["children"][1]["components"][1]),
        "LevelTitle": ref(level_title["components"][1]),
        "FreeCashText": ref(free_dialog["children"][0]["children"][1]["components"][1]),
    }}]
    controller["children"] = [music]

    scene = {
        "format": 1,
        "render": {"fog": True, "fogColor": "#99AEBDFF", "fogDensity": 0.0025, "ambient": "#6A707AFF",
                   "sky": "#8FB3D6FF"},
        "objects": [controller, sun, terrain, cam1, room, canvas],
    }
    write(OUT, scene)


if __name__ == "__main__":
    build()
