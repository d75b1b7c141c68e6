#!/usr/bin/env python3
"""Writes the sample pack's tiny placeholder sounds into content/sound/.

The sound table names its files with ".mp3"; no MP3 encoder is available here, so these are
PCM WAV data under the table's exact names. The audio engine's decoder recognises the data by
its RIFF header, not by the extension. Replace them with real recordings at any time.
"""
import math
import os
import struct
import sys
import wave

RATE = 8000


def tone(path, seconds, notes, volume=0.35):
    frames = bytearray()
    n = int(RATE * seconds)
    per = max(1, n // len(notes))
    for i in range(n):
        f = notes[min(i // per, len(notes) - 1)]
        t = i / RATE
        env = min(1.0, i / 200.0, (n - i) / 400.0)  # no clicks at either end
        v = volume * env * math.sin(2 * math.pi * f * t)
        frames += struct.pack("<h", int(v * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content", "sound")
    os.makedirs(out, exist_ok=True)
    # Title music (loops), and two effects.
    tone(os.path.join(out, "h_main_title.mp3"), 2.0, [262, 330, 392, 523, 392, 330, 262, 196], 0.25)
    tone(os.path.join(out, "fx_menu.mp3"), 0.12, [880, 1320])
    tone(os.path.join(out, "fx_hit.mp3"), 0.10, [180, 120])
    # Every other file the sound key table names: a short phrase each, so that no key that
    # has a file stays silent. Kept tiny on purpose.
    music = ["h_talking", "h_battle_lobby", "h_battle2", "h_crimsonmarch", "h_battle", "h_boss", "h_myth",
             "h_Main_Theme", "h_dawn", "bgm_start", "bgm_clear", "bgm_fail", "h_death"]
    for i, name in enumerate(music):
        base = 196 + 22 * i
        tone(os.path.join(out, name + ".mp3"), 0.25, [base, base * 5 // 4, base * 3 // 2], 0.2)
    effects = ["fx_gsword1", "fx_knuckle1", "fx_staff", "fx_water", "fx_fire", "fx_earth", "fx_wind", "fx_buff",
               "fx_lvup", "fx_mondead", "fx_heroskill", "fx_boxopen", "fx_recovery"]
    for i, name in enumerate(effects):
        base = 300 + 60 * i
        tone(os.path.join(out, name + ".mp3"), 0.08, [base, base * 3 // 2])


if __name__ == "__main__":
    main()
