#!/usr/bin/env python3
"""Writes the resource package's SWITCHES and ANIMATED lumps in their binary
record formats.  The names are wall textures and flats that the base data
files of the game define; every cycle runs over consecutively numbered
pictures.  Run from the project's root after editing the tables below:
    python3 scripts/make_switch_anim_lumps.py
"""
import os
import struct

# Switch textures: SW1<stem> turns into SW2<stem> when pressed.  Every pair
# is present in each base data file, so every pair is listed for episode 1
# (read in every game mode).
SWITCH_STEMS = """BLUE BRCOM BRIK BRN1 BRN2 BRNGN BROWN CMT COMM COMP DIRT EXIT GARG GRAY GRAY1
GSTON HOT LION MARB MET2 METAL MOD1 PANEL PIPE PSKUL ROCK SATYR SKIN SKULL SLAD STARG STON1 STON2
STON6 STONE STRTN TEK TSKUL TSTON VINE WDMET WOOD ZIM""".split()

# (is_texture, first, last, tics per picture)
ANIMATIONS = [
    (0, "NUKAGE1", "NUKAGE3", 8),
    (0, "FWATER1", "FWATER4", 8),
    (0, "SWATER1", "SWATER4", 8),
    (0, "LAVA1", "LAVA4", 8),
    (0, "BLOOD1", "BLOOD3", 8),
    (0, "RROCK05", "RROCK08", 8),
    (0, "SLIME01", "SLIME04", 8),
    (0, "SLIME05", "SLIME08", 8),
    (0, "SLIME09", "SLIME12", 8),
    (1, "BLODGR1", "BLODGR4", 8),
    (1, "BLODRIP1", "BLODRIP4", 8),
    (1, "FIREBLU1", "FIREBLU2", 8),
    (1, "FIREMAG1", "FIREMAG3", 8),
    (1, "GSTFONT1", "GSTFONT3", 8),
    (1, "ROCKRED1", "ROCKRED3", 8),
    (1, "SLADRIP1", "SLADRIP3", 8),
    (1, "BFALL1", "BFALL4", 8),
    (1, "SFALL1", "SFALL4", 8),
    (1, "WFALL1", "WFALL4", 8),
    (1, "DBRAIN1", "DBRAIN4", 8),
]


def name9(name):
    data = name.encode("ascii")
    assert len(data) <= 8
    return data + b"\0" * (9 - len(data))


def switches():
    out = b""
    for stem in SWITCH_STEMS:
        out += name9("SW1" + stem) + name9("SW2" + stem) + struct.pack("<h", 1)
    return out + b"\0" * 18 + struct.pack("<h", 0)


def animated():
    out = b""
    for is_texture, first, last, speed in ANIMATIONS:
        out += struct.pack("<B", is_texture) + name9(last) + name9(first) + struct.pack("<i", speed)
    return out + b"\xff" + b"\0" * 22


def main():
    folder = os.path.join("resources", "files", "all-all")
    with open(os.path.join(folder, "switches.lmp"), "wb") as f:
        f.write(switches())
    with open(os.path.join(folder, "animated.lmp"), "wb") as f:
        f.write(animated())


if __name__ == "__main__":
    main()
