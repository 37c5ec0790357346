#!/usr/bin/env python3
"""Writes assets/scenes/splash.json: the first scene, a title card that moves on to the menu."""
import os

from scenekit import anchored, comp, image, obj, reset_ids, stretch, text, write

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "scenes", "splash.json")


def service_objects():
    # The two application-wide services live from the splash on and survive every scene load.
    ads = obj("AdsManager", comp("AdsManager"))
    achievements = obj("AchievementsLeaderboard",
                       comp("AchievementsLeaderboard", allAchievements=[0, 1], allLeaderboards=[0]))
    return [ads, achievements]


def build():
    reset_ids()
    camera = obj("Camera", comp("Camera", clearFlags=1, clearColor="#11161CFF"), tag="MainCamera")
    splash = obj("Splash", comp("Splash"))
    canvas = obj("Canvas", comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5), children=[
        image("Backdrop", stretch(), "#11161CFF"),
        image("Stripe", anchored((0.5, 0.5), (0, -5), (4000, 200)), "#F4A33A30"),
        text("Title", "OFFROAD MISSIONS", anchored((0.5, 0.5), (0, 30), (1100, 110)), size=88, bold=True,
             outline=True),
        text("Tagline", "Drive. Drift. Jump. Smash.", anchored((0.5, 0.5), (0, -50), (900, 50)), size=32,
             color="#F4A33AFF"),
        text("Hint", "Loading...", anchored((0.5, 0), (0, 40), (600, 40), (0.5, 0)), size=24, color="#8894A0FF"),
    ])
    write(OUT, {"format": 1, "objects": [camera, splash, canvas] + service_objects()})


if __name__ == "__main__":
    build()
