#!/usr/bin/env python3
"""A film not prepared ahead, from the call to its first frame on screen:
pustifilm's setURL (bench_load) against mpv --vo=x11 --idle given loadfile
over its socket, each timed by the film's own pixels read back from the X
server (bench_watch). mpv runs as given (its window grows to the film's
size) and at the player's area; a film loaded first after mpv's start
stands beside pustifilm's "cold" case. On a 7680x4320 Xvfb screen, so that
mpv's window, grown to 3840x2160 where its idle window was, fits on it
whole. Prints figures and ratios; never fails on a slow machine.

Usage: load.py BUILD [RUNS]   (films made as run.py makes them, kept in BUILD/films)"""

import os, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the shared harness: screens, films, the watcher, mpv's socket)
from run import BENCH, IDLE, MPV_X11, Watcher, MpvIpc, log, median, p95, spread, quiet, stop  # noqa: E402

RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
MODES = ("again", "replacing", "playing", "cold")


def other_film(kind):
    """A film of the same size without the mark, open or playing before the
    timed one replaces it: never taken for the timed film on screen."""
    width, height, fps, codec = run.FILM_KINDS[kind]
    path = os.path.join(run.FILMS, f"other{kind}.mp4")
    if not os.path.exists(path):
        encoder = (["-c:v", "libx264", "-preset", "veryfast"] if codec == "h264" else
                   ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1"])
        run.subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"testsrc=s={width}x{height}:r={fps}:d=5", "-f", "lavfi", "-i", "sine=frequency=500:d=5",
                            *encoder, "-c:a", "aac", "-pix_fmt", "yuv420p", path + ".part.mp4"], check=True)
        os.replace(path + ".part.mp4", path)
    return path


def ours(film, other, bench=BENCH):
    watcher = Watcher(4 * RUNS * 20 + 60)
    try:
        out = run.subprocess.run([os.path.join(bench, "bench_load"), film, other, str(RUNS)], capture_output=True,
                                 text=True, timeout=4 * RUNS * 30 + 60).stdout
    finally:
        time.sleep(0.2)
        watcher.stop()
    runs = [line.split() for line in out.splitlines() if line.startswith("run ")]
    figures = {}
    for mode in MODES:
        screen, frame, call, stall, missing = [], [], [], [], 0
        for r in runs:
            if r[1] != mode:
                continue
            v = dict(zip(r[2::2], r[3::2]))
            start = int(v["start"])
            hit = watcher.first_film(start, start + 10_000_000_000)
            if hit:
                screen.append((hit[0] - start) / 1e6)
            else:
                missing += 1
            frame.append(float(v["frame"]))
            call.append(float(v["call"]))
            stall.append(float(v["stall"]))
        figures[mode] = {"screen": screen, "frame": frame, "call": call, "stall": stall, "missing": missing}
    return figures


def peer_first(film, tmp, geometry):
    """mpv's first film after its start, a fresh process each run."""
    times = []
    for i in range(RUNS):
        sock = os.path.join(tmp, f"mpv-first-{i}.sock")
        p = quiet(MPV_X11 + IDLE + [f"--input-ipc-server={sock}", f"--geometry={geometry}"])
        try:
            ipc = MpvIpc(sock)
            time.sleep(1)
            watcher = Watcher(30)
            try:
                sent = time.monotonic_ns()
                ipc.command("loadfile", film)
                hit = watcher.wait_film(sent, 10)
                if hit:
                    times.append((hit[0] - sent) / 1e6)
            finally:
                watcher.stop()
            ipc.close()
        finally:
            stop(p)
    return times


def peer(film, tmp, geometry=None):
    sock = os.path.join(tmp, "mpv-load.sock")
    cmd = MPV_X11 + IDLE + [f"--input-ipc-server={sock}"] + ([f"--geometry={geometry}"] if geometry else [])
    p = quiet(cmd)
    times = []
    try:
        ipc = MpvIpc(sock)
        time.sleep(1)
        # Once, so the first run does not pay for its first start.
        ipc.command("loadfile", film)
        time.sleep(1.5)
        ipc.command("stop")
        time.sleep(0.6)
        watcher = Watcher(RUNS * 15 + 10)
        try:
            for _ in range(RUNS):
                sent = time.monotonic_ns()
                ipc.command("loadfile", film)
                hit = watcher.wait_film(sent, 10)
                if hit:
                    times.append((hit[0] - sent) / 1e6)
                time.sleep(0.4)
                ipc.command("stop")
                time.sleep(0.6)
        finally:
            watcher.stop()
        ipc.close()
    finally:
        stop(p)
    return times


def main():
    tmp = tempfile.mkdtemp()
    os.makedirs(os.path.join(tmp, "runtime"), mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(tmp, "runtime")
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    log(f"machine: {os.cpu_count()} cores, load average {load}; {time.strftime('%Y-%m-%d')}; runs {RUNS}")
    films = {kind: run.make_film(kind) for kind in ("1080p30", "2160p30")}
    screen = run.Screen(7680, 4320)
    table = []
    try:
        for kind, film in films.items():
            log(f"\n{kind}: call to the film's first frame (ms)")
            o = ours(film, other_film(kind))
            for mode in MODES:
                f = o[mode]
                log(f"   pustifilm setURL, {mode}: on screen {spread(f['screen'])}, 95th {p95(f['screen']):.1f};"
                    f" painted {spread(f['frame'])}; setURL returned in {spread(f['call'])};"
                    f" longest stall of the event loop {spread(f['stall'])}"
                    + (f"; never seen {f['missing']}" if f["missing"] else ""))
            exact = peer(film, tmp)
            log(f"   mpv x11 --idle --force-window, loadfile: on screen {spread(exact)}, 95th {p95(exact):.1f}")
            area = peer(film, tmp, "245x200")
            log(f"   the same at --geometry=245x200 (the player's area): on screen {spread(area)}, 95th {p95(area):.1f}")
            first = peer_first(film, tmp, "245x200")
            log(f"   the same, the first film after mpv's start: on screen {spread(first)}, 95th {p95(first):.1f}")
            for mode in MODES[:3]:
                for name, times in (("mpv loadfile", exact), ("mpv loadfile 245x200", area)):
                    table.append((kind, mode, median(o[mode]["screen"]), name, median(times)))
            table.append((kind, "cold", median(o["cold"]["screen"]), "mpv first loadfile 245x200", median(first)))
    finally:
        screen.close()
    log("\n| film | pustifilm case | pustifilm on screen, median | peer | peer on screen, median | ratio |")
    log("|---|---|---|---|---|---|")
    for kind, mode, mine, name, theirs in table:
        log(f"| {kind} | {mode} | {mine:.1f} ms | {name} | {theirs:.1f} ms | {mine / theirs:.2f} |")


if __name__ == "__main__":
    main()
