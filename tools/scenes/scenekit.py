"""Small helpers for writing scene files: objects with ids, components, UI rectangles.

The generators in this folder write the JSON scenes under assets/scenes; run them after a change
and commit both. The output is deterministic.
"""
import json

_next_id = [0]


def new_id():
    _next_id[0] += 1
    return _next_id[0]


def reset_ids():
    _next_id[0] = 0


def ref(x):
    """A reference to an object or component dictionary (or an id)."""
    return {"ref": x["id"] if isinstance(x, dict) else x}


def asset(path):
    return {"asset": path}


def comp(type_, **fields):
    c = {"type": type_, "id": new_id()}
    enabled = fields.pop("_enabled", None)
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def obj(name, *components, children=(), **props):
    o = {"id": new_id(), "name": name}
    for k, v in props.items():
        o[k] = v
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def bind(target, component, method, arg=None):
    b = {"target": target["id"] if isinstance(target, dict) else target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def rect(anchor_min, anchor_max, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return comp("UiRect", anchorMin=list(anchor_min), anchorMax=list(anchor_max), anchoredPosition=list(pos),
                size=list(size), pivot=list(pivot))


def anchored(anchor, pos, size, pivot=None):
    """A rectangle of a fixed size at one anchor point."""
    return rect(anchor, anchor, pos, size, pivot if pivot is not None else anchor)


def stretch(margin=0):
    return rect((0, 0), (1, 1), (0, 0), (-2 * margin, -2 * margin))


def text(name, content, r, size=28, color="#FFFFFFFF", align=1, bold=False, outline=False, shadow=True, valign=1,
         **props):
    return obj(name, r, comp("Text", text=content, fontSize=size, color=color, align=align, verticalAlign=valign,
                             bold=bold, outline=outline, shadow=shadow), **props)


def image(name, r, color, radius=0, children=(), **props):
    return obj(name, r, comp("Image", color=color, cornerRadius=radius), children=children, **props)


def button(name, label, r, on_click, color="#3C8D40FF", size=30, **props):
    b = comp("Button", onClick=on_click)
    return obj(name, r, comp("Image", color=color, cornerRadius=14), b,
               children=[text("Label", label, stretch(), size=size, bold=True)], **props)


def backing(name, texts, color="#0E1318A8", radius=12, padding=(12, 6)):
    """A dark plate behind text over the scene, sized to the texts each frame and hidden with them."""
    plate = image(name, rect((0, 0), (0, 0), (0, 0), (0, 0), (0, 0)), color, radius=radius)
    plate["components"][1]["fields"]["blocksPointer"] = False
    plate["components"].append(comp("TextBacking", texts=[ref(t["components"][1]) for t in texts],
                                    padding=list(padding)))
    return plate


def frame_counter():
    """Frames per second in the bottom right corner, while the player's setting is on."""
    label = text("Text", "", anchored((1, 0), (-6, 4), (110, 22), (1, 0)), size=18, align=2, outline=True,
                 active=False)
    return obj("Frame Rate", stretch(), comp("FrameRateCounter", text=ref(label["components"][1])),
               children=[backing("Backing", [label], padding=(6, 2), radius=6), label])


def write(path, scene):
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
