#!/usr/bin/env python3
"""Measures pustifilm against the standalone mpv player, side by side, on
one Xvfb server: minute-to-frame, start-up, waiting cost, memory and
playback cost. Prints figures and ratios; never fails on a slow machine."""

import json, os, signal, socket, statistics, subprocess, sys, tempfile, time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
PROGRAM = os.path.join(BUILD, "pustifilm")
BENCH = os.path.join(BUILD, "bench")
MPV_WINDOW = ["mpv", "--no-config", "--vo=gpu", "--gpu-sw=yes", "--really-quiet"]
MPV_IDLE = MPV_WINDOW + ["--idle=yes", "--force-window=yes"]
TICKS = os.sysconf("SC_CLK_TCK")
results = []


def log(text=""):
    print(text, flush=True)


def quiet(cmd, **kw):
    return subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def cpu_seconds_precise(pid):
    """On-CPU time of all threads in nanoseconds, from the scheduler."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if "ctxt_switches" in line:
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def stop(p):
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_window(name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True, text=True)
        if r.stdout.strip():
            return r.stdout.split()[0]
        time.sleep(0.05)
    return None


def click(x, y):
    # No window manager: client areas start at the windows' positions.
    xdotool("mousemove", x - 4, y - 4)
    xdotool("mousemove", x, y, "click", "1")
    time.sleep(0.2)


def start_program():
    p = quiet([PROGRAM])
    wait_window("Form1")
    time.sleep(0.5)
    return p


def arm(p, hour, film=None):
    """Chooses a film and confirms a time through the real windows."""
    if film:
        click(222 + 400, 113 + 40)
        wait_window("Ucitavanje filma")
        xdotool("type", "--delay", "2", film)
        xdotool("key", "Return")
        time.sleep(0.5)
    click(222 + 400, 113 + 80)
    wait_window("Pode.*avanje vremena")  # Latin-1 or UTF-8, by the locale
    if hour is not None:
        click(804 + 60, 115 + 34)
        xdotool("key", "ctrl+a")
        xdotool("type", str(hour))
    click(804 + 112, 115 + 87)
    wait_window("Pustifilm")
    xdotool("key", "Return")
    time.sleep(0.3)


def record(name, ours, peer, unit, goal=None):
    ratio = ours / peer if peer else float("nan")
    results.append((name, ours, peer, ratio, unit, goal))
    goal_text = f"   goal {goal}" if goal else ""
    log(f"{name:<38} pustifilm {ours:10.3f} {unit:<6} mpv {peer:10.3f} {unit:<6} ratio {ratio:5.2f}{goal_text}")


def mpv_ipc(path, prop):
    try:
        s = socket.socket(socket.AF_UNIX)
        s.connect(path)
        s.sendall((json.dumps({"command": ["get_property", prop]}) + "\n").encode())
        data = s.recv(4096).decode().splitlines()[0]
        s.close()
        return json.loads(data).get("data", 0) or 0
    except OSError:
        return -1


def main():
    tmp = tempfile.mkdtemp()
    film = os.path.join(tmp, "film720.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=300", "-t", "30", "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", film], check=True)

    os.makedirs(os.path.join(tmp, "runtime"), mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(tmp, "runtime")
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
    log(f"machine: {os.cpu_count()} cores; {time.strftime('%Y-%m-%d')}; display {os.environ['DISPLAY']}\n")
    try:
        log("1. minute-to-frame (real scheduler, player and window; injected clock)")
        subprocess.run([os.path.join(BENCH, "bench_minute"), film, "9"], stderr=subprocess.DEVNULL)

        log("\n2. start-up: process start to first window mapped / first painted (ms), alternating, 10 runs each")
        ours_map, ours_paint, mpv_map, mpv_paint = [], [], [], []
        for _ in range(10):
            for cmd, m, pnt in ((PROGRAM, ours_map, ours_paint), (MPV_IDLE, mpv_map, mpv_paint)):
                out = subprocess.run([os.path.join(BENCH, "bench_mapped"), *([cmd] if isinstance(cmd, str) else cmd)],
                                     capture_output=True, text=True).stdout.split()
                if len(out) == 2:
                    m.append(float(out[0]))
                    pnt.append(float(out[1]))
                time.sleep(0.3)
        for label, o, p in (("mapped", ours_map, mpv_map), ("painted", ours_paint, mpv_paint)):
            log(f"   {label}: pustifilm median {statistics.median(o):.1f} (min {min(o):.1f}, max {max(o):.1f});"
                f" mpv median {statistics.median(p):.1f} (min {min(p):.1f}, max {max(p):.1f})")
        record("start-up to painted window, median", statistics.median(ours_paint), statistics.median(mpv_paint), "ms",
               "<= 0.8")

        log("\n3./4. waiting cost over 60 s and memory, armed pustifilm and idle mpv side by side")
        ours = start_program()
        rss_ours = status_kb(ours.pid, "VmRSS") / 1024
        arm(ours, (time.localtime().tm_hour + 12) % 24)
        peer = quiet(MPV_IDLE)
        time.sleep(3)
        rss_peer = status_kb(peer.pid, "VmRSS") / 1024
        c0, s0 = cpu_seconds_precise(ours.pid), switches(ours.pid)
        pc0, ps0 = cpu_seconds_precise(peer.pid), switches(peer.pid)
        time.sleep(60)
        cpu_o, cpu_p = cpu_seconds_precise(ours.pid) - c0, cpu_seconds_precise(peer.pid) - pc0
        sw_o, sw_p = switches(ours.pid) - s0, switches(peer.pid) - ps0
        record("waiting: CPU per hour", cpu_o * 60, cpu_p * 60, "s", "<= 1 s")
        record("waiting: wake-ups per second", sw_o / 60, sw_p / 60, "/s")
        record("idle memory after start-up (RSS)", rss_ours, rss_peer, "MiB", "<= 0.6")
        stop(ours)
        stop(peer)

        ours = start_program()
        arm(ours, None, film)
        time.sleep(8)
        peak_ours = status_kb(ours.pid, "VmHWM") / 1024
        stop(ours)
        peer = quiet(MPV_WINDOW + ["--geometry=245x200", film])
        time.sleep(8)
        peak_peer = status_kb(peer.pid, "VmHWM") / 1024
        stop(peer)
        record("peak memory while playing (VmHWM)", peak_ours, peak_peer, "MiB")

        log("\n5. playback cost, 1280x720 H.264 25 fps, 8 s after 1.5 s to settle")
        out = subprocess.run([os.path.join(BENCH, "bench_playback"), film, "8"], capture_output=True, text=True).stdout
        log(out.rstrip())
        ours_cpu = {}
        for line in out.splitlines():
            where = "area" if line.startswith("player area") else "fullscreen"
            ours_cpu[where] = float(line.split("cpu")[1].split()[0])
            ours_cpu[where + " dropped"] = int(line.rsplit("dropped", 1)[1])
        for where, geometry in (("area", ["--geometry=245x200"]), ("fullscreen", ["--fs"])):
            sock = os.path.join(tmp, f"mpv-{where}.sock")
            peer = quiet(MPV_WINDOW + geometry + [f"--input-ipc-server={sock}", film])
            time.sleep(1.5)
            c0, d0 = cpu_seconds(peer.pid), mpv_ipc(sock, "frame-drop-count") + mpv_ipc(sock, "decoder-frame-drop-count")
            time.sleep(8)
            cpu = (cpu_seconds(peer.pid) - c0) / 8
            dropped = mpv_ipc(sock, "frame-drop-count") + mpv_ipc(sock, "decoder-frame-drop-count") - d0
            stop(peer)
            record(f"playback CPU per second, {where}", ours_cpu[where], cpu, "s/s", "<= 0.8" if where == "area" else None)
            log(f"{'':<38} dropped frames: pustifilm {ours_cpu[where + ' dropped']}, mpv {dropped}")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
