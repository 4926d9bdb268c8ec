#!/usr/bin/env python3
"""What tone mapping an HDR film costs, and how far its colours are from
ffmpeg's: the same pictures in 10-bit HEVC tagged SDR (BT.709), HDR10
(BT.2020, PQ) and HLG (BT.2020, arib-std-b67), played fullscreen by the
program's player (bench_playback) at 1080p30 and 2160p30 on screens of both
sizes, beside mpv --vo=gpu --gpu-sw=yes (which tone-maps on its own). Prints
CPU per second with the X server's, the film's frames seen on screen a
second (bench_watch), the frames never shown and the player's own count of
dropped ones; then SMPTE bars and a grey ramp in PQ and HLG as the player
shows them against ffmpeg's own zscale/tonemap picture of the same frame,
as the worst level off in any channel. Never fails on a slow machine.

Usage: hdr.py BUILD [RUNS] [BUILD_BEFORE]   (films kept in BUILD/films)
With BUILD_BEFORE (another build of the benchmarks, e.g. of the commit
before a change), every case runs it and BUILD in turn, alternating."""

import os, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the shared harness: screens, films, the player's playback)
from run import SECONDS, SETTLE, log, median  # noqa: E402

RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
BUILDS = {"after": os.path.abspath(sys.argv[1])}
if len(sys.argv) > 3:
    BUILDS = {"before": os.path.abspath(sys.argv[3]), **BUILDS}
SIZES = {"1080p30": (1920, 1080), "2160p30": (3840, 2160)}
TRANSFERS = {"SDR": "bt709", "HDR10": "smpte2084", "HLG": "arib-std-b67"}
CHAIN = ("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
         "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
KEYS = ("cpu", "x", "shown", "gaps", "dropped")


def ours(build, film, screen):
    run.BENCH = os.path.join(build, "bench")
    watcher = run.Watcher(SETTLE + SECONDS + 90, lock=True)
    try:
        r = run.playback(film, "fullscreen", SECONDS, screen.xvfb)
    finally:
        watcher.stop()
    r["shown"], r["gaps"] = watcher.frames(r["from"], r["to"])
    return r


def mpv(film, screen, tmp):
    watcher = run.Watcher(SETTLE + SECONDS + 90, lock=True)
    try:
        r = run.mpv_playback(film, run.MPV_GPU + ["--fs"], SECONDS, tmp, screen.xvfb)
    finally:
        watcher.stop()
    r["shown"], r["gaps"] = watcher.frames(r["from"], r["to"])
    return r


def playing(tmp):
    rows = []
    for kind in SIZES:
        films = {tag: run.make_film(kind, transfer) for tag, transfer in TRANSFERS.items()}
        for size in SIZES.values():
            screen = run.Screen(*size)
            got = {}
            try:
                for _ in range(RUNS):
                    for tag, film in films.items():
                        for who, build in BUILDS.items():
                            got.setdefault((who, tag), []).append(ours(build, film, screen))
                        if tag != "SDR":
                            got.setdefault(("mpv gpu-sw", tag), []).append(mpv(film, screen, tmp))
            finally:
                screen.close()
            where = f"{kind} on {size[0]}x{size[1]}"
            m = {k: {key: median([r[key] for r in v]) for key in KEYS} for k, v in got.items()}
            for (who, tag), f in m.items():
                log(f"   {where}, {who}, {tag}: CPU {f['cpu'] + f['x']:.2f} s/s (X server {f['x']:.2f}),"
                    f" on screen {f['shown']:.1f} frames/s, {f['gaps']:.0f} never shown, dropped {f['dropped']:.0f}"
                    f" in {SECONDS:.0f} s")
            rows.append((where, m))
    log(f"\nMedians of {RUNS} alternating runs, {SECONDS:.0f} s spans; CPU with the X server's, frames seen on screen"
        " a second / never shown in the span")
    for who in [*BUILDS, "mpv gpu-sw"]:
        log(f"\n{who}:\n\n| film, screen | SDR | HDR10 | HLG |\n|---|---|---|---|")
        for where, m in rows:
            cells = [f"{m[(who, tag)]['cpu'] + m[(who, tag)]['x']:.2f} s/s, {m[(who, tag)]['shown']:.1f}/s /"
                     f" {m[(who, tag)]['gaps']:.0f}" if (who, tag) in m else "" for tag in TRANSFERS]
            log(f"| {where} | " + " | ".join(cells) + " |")


def bars_film(transfer, own):
    """SMPTE bars over a grey ramp, 1920 x 1080: SDR colours converted to
    the transfer by zscale, or (own) the values taken as the film's own
    (BT.2020's edge, and up to 1000 cd/m² in PQ)."""
    path = os.path.join(run.FILMS, f"bars-{transfer}{'-own' if own else ''}.mkv")
    if os.path.exists(path):
        return path
    os.makedirs(run.FILMS, exist_ok=True)
    convert = "" if own else f"zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t={transfer}:m=bt2020nc:p=bt2020:r=tv:npl=100,"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "smptebars=size=1920x810:rate=30,format=yuv420p[a];nullsrc=size=1920x270:rate=30,"
                    "geq=lum='16+X*219/1919':cb=128:cr=128,format=yuv420p[b];[a][b]vstack",
                    "-t", str(run.FILM_SECONDS), "-vf", convert + "format=yuv420p10le", "-c:v", "libx265",
                    "-preset", "ultrafast", "-x265-params",
                    f"log-level=error:colorprim=bt2020:transfer={transfer}:colormatrix=bt2020nc",
                    "-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace", "bt2020nc", path + ".part.mkv"],
                   check=True)
    os.replace(path + ".part.mkv", path)
    return path


def samples(raw, width, x0, y0, w, h):
    """The seven bars and eight steps of the ramp, as tst_tracks reads them."""
    points = [(x0 + w * (2 * i + 1) // 14, y0 + h * 3 // 16) for i in range(7)]
    points += [(x0 + w * (2 * i + 1) // 16, y0 + h * 7 // 8) for i in range(8)]
    return [tuple(raw[3 * (y * width + x):3 * (y * width + x) + 3]) for x, y in points]


def rgb(path, *vf):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, *vf, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout


def bars(tmp):
    log("\nBars and ramp on screen (1920x1080 film on 1920x1080, fullscreen) against ffmpeg's chain, worst level off")
    screen = run.Screen(1920, 1080)
    worst = {}
    try:
        for transfer in ("smpte2084", "arib-std-b67"):
            for own in (False, True):
                film = bars_film(transfer, own)
                expected = samples(rgb(film, "-vf", CHAIN), 1920, 0, 0, 1920, 1080)

                def grab(position, corner, size):
                    shot = os.path.join(tmp, "shot.xwd")
                    subprocess.run(["xwd", "-root", "-silent", "-out", shot], check=True)
                    return samples(rgb(shot), screen.size[0], corner[0], corner[1], *size)

                for who, build in BUILDS.items():
                    run.BENCH = os.path.join(build, "bench")
                    shown = run.playback(film, "fullscreen", 1, screen.xvfb, grab)["picture"]
                    off = max(abs(a - b) for p, q in zip(shown, expected) for a, b in zip(p, q))
                    name = f"{'PQ' if transfer == 'smpte2084' else 'HLG'}, {'own BT.2020 bars' if own else 'SDR bars'}"
                    worst[(who, name)] = off
                    log(f"   {name}, {who}: {off} levels off; on screen {shown}; ffmpeg {expected}")
    finally:
        screen.close()
    log("\n| bars | " + " | ".join(BUILDS) + " |\n|---|" + "---|" * len(BUILDS))
    for name in dict.fromkeys(n for _, n in worst):
        log(f"| {name} | " + " | ".join(f"{worst[(who, name)]}" for who in BUILDS) + " |")


def main():
    started = time.time()
    log(f"HDR films fullscreen: {', '.join(BUILDS)}; load average {os.getloadavg()[0]:.1f} at the start")
    with tempfile.TemporaryDirectory() as tmp:
        run.section("bars", bars, tmp)
        run.section("playing", playing, tmp)
    log(f"\n(took {time.time() - started:.0f} s; load average {os.getloadavg()[0]:.1f} at the end)")


if __name__ == "__main__":
    main()
