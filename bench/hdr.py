#!/usr/bin/env python3
"""What tone mapping an HDR film costs: the same pictures in 10-bit HEVC,
tagged HDR10 (BT.2020, PQ) and tagged SDR (BT.709), played fullscreen by
the program's player (bench_playback) at 1080p30 and 2160p30 on screens of
both sizes. Prints CPU per second (the program and the X server), frames
drawn and dropped per second, and the tone mapping's CPU per frame; never
fails on a slow machine.

Usage: hdr.py BUILD [RUNS]   (films kept in BUILD/films)"""

import os, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the shared harness: screens, the player's playback)
from run import SECONDS, log, median  # noqa: E402

RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
SIZES = {"1080p30": (1920, 1080), "2160p30": (3840, 2160)}


def film(kind, hdr):
    width, height = SIZES[kind]
    tag = "hdr10" if hdr else "sdr"
    path = os.path.join(run.FILMS, f"{tag}{kind}-{run.FILM_SECONDS}s.mkv")
    if os.path.exists(path):
        return path
    os.makedirs(run.FILMS, exist_ok=True)
    prim, trc, matrix = ("bt2020", "smpte2084", "bt2020nc") if hdr else ("bt709", "bt709", "bt709")
    # The same pixel values either way: only the tags differ.
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"testsrc2=s={width}x{height}:r=30:d={run.FILM_SECONDS}",
                    "-vf", "format=yuv420p10le", "-c:v", "libx265", "-preset", "ultrafast",
                    "-x265-params", f"log-level=error:colorprim={prim}:transfer={trc}:colormatrix={matrix}",
                    "-color_primaries", prim, "-color_trc", trc, "-colorspace", matrix, path + ".part.mkv"], check=True)
    os.replace(path + ".part.mkv", path)
    return path


def main():
    started = time.time()
    log(f"HDR10 tone mapping, fullscreen, {SECONDS:.0f} s spans, medians of {RUNS} alternating runs")
    rows = []
    for kind in SIZES:
        films = {hdr: film(kind, hdr) for hdr in (False, True)}
        for screen_size in SIZES.values():
            screen = run.Screen(*screen_size)
            try:
                got = {False: [], True: []}
                for _ in range(RUNS):
                    for hdr in (False, True):
                        got[hdr].append(run.playback(films[hdr], "fullscreen", SECONDS, screen.xvfb))
            finally:
                screen.close()
            m = {hdr: {k: median([r[k] for r in got[hdr]]) for k in ("cpu", "x", "drawn", "dropped")} for hdr in got}
            # Every frame of the film is mapped, shown or not.
            per_frame = (m[True]["cpu"] - m[False]["cpu"]) / 30 * 1000
            where = f"{kind} on {screen_size[0]}x{screen_size[1]}"
            for hdr in (False, True):
                log(f"   {where}, {'HDR10' if hdr else 'SDR  '}: CPU {m[hdr]['cpu']:.3f} s/s (X server {m[hdr]['x']:.3f}),"
                    f" drawn {m[hdr]['drawn']:.1f}/s, dropped {m[hdr]['dropped']:.0f} in {SECONDS:.0f} s")
            log(f"   {where}: tone mapping {per_frame:.1f} ms of CPU a frame")
            rows.append((where, m, per_frame))
    log("\n| film, screen | SDR CPU | HDR10 CPU | HDR10 frames drawn / dropped | tone mapping a frame |")
    log("|---|---|---|---|---|")
    for where, m, per_frame in rows:
        log(f"| {where} | {m[False]['cpu']:.2f} s/s | {m[True]['cpu']:.2f} s/s | {m[True]['drawn']:.1f}/s / "
            f"{m[True]['dropped']:.0f} | {per_frame:.1f} ms |")
    log(f"\n(took {time.time() - started:.0f} s; load average {os.getloadavg()[0]:.1f} at the end)")


if __name__ == "__main__":
    main()
