#!/usr/bin/env python3
"""Measures pustifilm against its peers on Xvfb servers of real screen sizes:
the standalone mpv player (--vo=x11, and --vo=gpu --gpu-sw=yes) and a bare
Qt Widgets window. What is timed on screen is seen from outside the
programs: XDamage events and the pixels read back (bench_mapped,
bench_watch). Prints figures, ratios and goals; never fails on a slow
machine.

Environment: BENCH_RUNS (alternating start-up rounds and minute runs,
default 10), BENCH_SECONDS (each playback span, default 8), BENCH_WAIT
(seconds of waiting cost, window on screen, default 60), BENCH_HIDDEN (the
same minimised, then covered, default 600), BENCH_QUICK=1 (3 runs, 3 s spans,
10 s of waiting, 30 s hidden: a quick look, not figures to quote),
BENCH_PROGRAM (another build of the program to measure), BENCH_ONLY (a comma-separated
choice of startup, waiting, area, minute, fullscreen, armed, picture, and hdr,
which bench/run.sh then runs through bench/hdr.py; default all)."""

import json, math, os, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, threading, time, traceback

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
PROGRAM = os.environ.get("BENCH_PROGRAM") or os.path.join(BUILD, "pustifilm")
BENCH = os.path.join(BUILD, "bench")
FILMS = os.path.join(BUILD, "films")
QUICK = os.environ.get("BENCH_QUICK") == "1"
RUNS = max(1, int(os.environ.get("BENCH_RUNS", "3" if QUICK else "10")))
SECONDS = float(os.environ.get("BENCH_SECONDS", "3" if QUICK else "8"))
WAIT = float(os.environ.get("BENCH_WAIT", "10" if QUICK else "60"))
HIDDEN = float(os.environ.get("BENCH_HIDDEN", "30" if QUICK else "600"))
ONLY = set(filter(None, os.environ.get("BENCH_ONLY", "").split(",")))
SETTLE = 2.0  # seconds from the start of playback to the start of a span, for every player

MPV = ["mpv", "--no-config", "--really-quiet"]
MPV_X11 = MPV + ["--vo=x11"]
MPV_GPU = MPV + ["--vo=gpu", "--gpu-sw=yes"]
MPV_X11_FAST = MPV_X11 + ["--sws-fast=yes", "--sws-allow-zimg=no"]
IDLE = ["--idle=yes", "--force-window=yes"]
BARE_QT = os.path.join(BENCH, "bare_qt")
TICKS = os.sysconf("SC_CLK_TCK")
# Long enough for a span after the settling; the frame counter wraps after 65536.
FILM_SECONDS = max(15, math.ceil(SETTLE + SECONDS + 3))
# name: (width, height, fps, encoder)
FILM_KINDS = {
    "720p30": (1280, 720, 30, "h264"),
    "1080p30": (1920, 1080, 30, "h264"),
    "2160p30": (3840, 2160, 30, "hevc"),
    "2160p60": (3840, 2160, 60, "hevc"),
}
results = []  # (figure, ours, peer name, peer value, unit, goal)


def log(text=""):
    print(text, flush=True)


def quiet(cmd, **kw):
    return subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def cpu_seconds(pid):
    """CPU time of the whole process: utime + stime of /proc/PID/stat, which
    hold the threads that ended as well as the living ones."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return float("nan")
    return (int(fields[11]) + int(fields[12])) / TICKS


def threads_cpu(pid):
    """The living threads and their on-CPU nanoseconds, from the scheduler:
    finer than the clock ticks of /proc/PID/stat, but blind to threads that
    ended."""
    times = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                times[task] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return times


def span_cpu(pid, before, after):
    """CPU seconds between two (stat, threads) readings: the scheduler's
    nanoseconds when the same threads lived at both ends, else the ticks,
    which count threads gone too."""
    (stat0, live0), (stat1, live1) = before, after
    if live0.keys() == live1.keys():
        return sum(live1[t] - live0[t] for t in live1) / 1e9
    return stat1 - stat0


def reading(pid):
    return cpu_seconds(pid), threads_cpu(pid)


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    # Sleeping and woken again; preemption on a busy machine is not a wake-up.
                    if line.startswith("voluntary_ctxt_switches"):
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


def median(values):
    return statistics.median(values) if values else float("nan")


def p95(values):
    """Nearest rank: the smallest value at or above 95 % of the runs."""
    if not values:
        return float("nan")
    v = sorted(values)
    return v[max(0, math.ceil(0.95 * len(v)) - 1)]


def spread(values, unit="ms"):
    if not values:
        return "no value"
    return f"median {median(values):.1f} {unit} (min {min(values):.1f}, max {max(values):.1f}, n={len(values)})"


def shown(value, unit):
    digits = {"s/s": 3, "s": 2, "": 0, "SSIM": 4}.get(unit, 1)
    return f"{value:.{digits}f} {unit}".strip()


def record(name, ours, peer_name, peer, unit, goal=None):
    """One figure; the ratio is pustifilm / peer when there is a peer. A goal
    starting "ratio" is for the ratio, any other for the figure itself."""
    results.append((name, ours, peer_name, peer, unit, goal))
    text = f"  => {name}: pustifilm {shown(ours, unit)}"
    if peer_name:
        ratio = f"{ours / peer:.2f}" if peer else "-"
        text += f", {peer_name} {shown(peer, unit)}, ratio {ratio}"
    if goal:
        text += f"   (goal: {goal})"
    log(text)


# --- the X servers, the mouse, mpv's IPC ------------------------------------

class Screen:
    """An Xvfb server numbered below 10 where one is free: mpv's x11 output
    takes a display numbered 10 or more for a remote one and leaves shared
    memory out, as no local desktop would."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.xvfb = None
        # Numbers others hold (in another mount namespace, too) fail at once.
        for number in [*range(5, 10), *range(5, 10), None, None, None]:
            if number is not None and os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            r, w = os.pipe()
            where = [f":{number}"] if number is not None else []
            self.xvfb = subprocess.Popen(["Xvfb", *where, "-displayfd", str(w), "-screen", "0",
                                          f"{width}x{height}x24", "-nolisten", "tcp"], pass_fds=(w,),
                                         stderr=subprocess.DEVNULL)
            os.close(w)
            said = os.read(r, 16).decode().strip()
            os.close(r)
            self.display = ":" + said
            os.environ["DISPLAY"] = self.display
            # A server that lost a race for its number with another one
            # starting beside it says the number, then gives up.
            time.sleep(0.2)
            if said and self.xvfb.poll() is None and subprocess.run(["xdotool", "getmouselocation"],
                                                                    capture_output=True, timeout=10).returncode == 0:
                break
            self.close()
        if int(self.display[1:]) >= 10:
            log(f"   no free display below 10: {self.display}, where mpv's x11 output leaves shared memory out")
        # Still, away from any control bar: a player that hides its bar may.
        xdotool("mousemove", width - 1, height // 2)

    def close(self):
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
        self.xvfb.wait()


def uses_shm(pid):
    """Whether the process has the X server's shared memory mapped (MIT-SHM)."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            # Segments of our own (mpv), or handed over by the server (Qt).
            return any("/SYSV" in line or "/memfd:xorg" in line for line in f)
    except OSError:
        return False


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


class MpvIpc:
    def __init__(self, path, timeout=10):
        end = time.time() + timeout
        self.sock = socket.socket(socket.AF_UNIX)
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if time.time() > end:
                    raise
                time.sleep(0.02)
        self.sock.settimeout(10)
        self.file = self.sock.makefile("r")

    def command(self, *args):
        self.sock.sendall((json.dumps({"command": list(args)}) + "\n").encode())
        while True:
            line = json.loads(self.file.readline())
            if "event" not in line:
                return line.get("data")

    def number(self, prop):
        return self.command("get_property", prop) or 0

    def dropped(self):
        return self.number("frame-drop-count") + self.number("decoder-frame-drop-count")

    def close(self):
        self.sock.close()


class Watcher:
    """bench_watch in the background: the film frames seen on screen, as
    (steady ns, frame) changes; frame -1 is something else."""

    def __init__(self, seconds, lock=False):
        cmd = [os.path.join(BENCH, "bench_watch"), str(seconds)] + (["--lock"] if lock else [])
        self.p = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
        self.seen = []
        self.changed = threading.Condition()
        self.p.stdout.readline()  # ready
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.p.stdout:
            parts = line.split()
            if len(parts) == 2 and parts[0].isdigit():
                with self.changed:
                    self.seen.append((int(parts[0]), int(parts[1])))
                    self.changed.notify_all()

    def first_film(self, after_ns, before_ns=None):
        for t, f in self.seen:
            if t >= after_ns and (before_ns is None or t < before_ns) and f >= 0:
                return t, f
        return None

    def wait_film(self, after_ns, timeout):
        end = time.time() + timeout
        with self.changed:
            while True:
                hit = self.first_film(after_ns)
                if hit or time.time() > end:
                    return hit
                self.changed.wait(0.05)

    def frames(self, start_ns, end_ns):
        """Film frames a second that reached the screen in a span, and the
        ones between the first and the last seen that never did. The rate
        runs from the first sight of the span's first frame to that of its
        last, so the watcher's own lag behind the screen (which leaves the
        span's last frames outside it) does not count as frames lost."""
        first = {}
        for t, f in self.seen:
            if start_ns <= t <= end_ns and f >= 0 and f not in first:
                first[f] = t
        if len(first) < 2:
            return 0, 0
        low, high = min(first), max(first)
        rate = (len(first) - 1) / ((first[high] - first[low]) / 1e9) if first[high] > first[low] else 0
        return rate, high - low + 1 - len(first)

    def stop(self):
        stop(self.p)
        self.thread.join(2)


# --- films ------------------------------------------------------------------

def make_film(kind, transfer=None):
    """A film with the frame number marked for bench_watch (see there): a
    magenta border W/64 wide and two rows of 16 squares W/32 wide, the
    number's bits and their inverse. Made once, kept in the build folder.
    With a transfer (bt709, smpte2084, arib-std-b67): 10-bit HEVC tagged
    with it, BT.2020 but for bt709, the pixel values the same for each."""
    width, height, fps, codec = FILM_KINDS[kind]
    path = os.path.join(FILMS, f"film{kind}-{FILM_SECONDS}s.mp4" if not transfer else
                        f"film{kind}-{transfer}-{FILM_SECONDS}s.mkv")
    if os.path.exists(path):
        log(f"   {os.path.basename(path)}: {width}x{height} {codec} {fps} fps, kept from an earlier run")
        return path
    os.makedirs(FILMS, exist_ok=True)
    b, q, d = width // 64, width // 32, FILM_SECONDS
    bits = "lum='255*mod(floor(N/pow(2\\,15-X))+Y\\,2)'"
    encoder = (["-c:v", "libx264", "-preset", "veryfast"] if codec == "h264" else
               ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1"])
    pixels = "yuv420p"
    if transfer:
        prim, matrix = ("bt709", "bt709") if transfer == "bt709" else ("bt2020", "bt2020nc")
        encoder = ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                   f"log-level=error:colorprim={prim}:transfer={transfer}:colormatrix={matrix}",
                   "-color_primaries", prim, "-color_trc", transfer, "-colorspace", matrix]
        pixels, codec = "yuv420p10le", f"hevc 10-bit {transfer}"
    started = time.time()
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=s={width - 2 * b}x{height - 2 * b}:r={fps}:d={d}",
                    "-f", "lavfi", "-i", f"color=black:s=16x2:r={fps}:d={d},format=gray,geq={bits}",
                    "-f", "lavfi", "-i", f"sine=frequency=300:d={d}",
                    "-filter_complex", f"[0]pad={width}:{height}:{b}:{b}:color=magenta[base];"
                                       f"[1]scale={16 * q}:{2 * q}:flags=neighbor[code];"
                                       f"[base][code]overlay={b}:{b},format={pixels}[v]",
                    "-map", "[v]", "-map", "2", *encoder, "-c:a", "aac", "-t", str(d), path + ".part" + path[-4:]],
                   check=True)
    os.replace(path + ".part" + path[-4:], path)
    log(f"   made {os.path.basename(path)}: {width}x{height} {codec} {fps} fps, {d} s, in {time.time() - started:.0f} s")
    return path


# --- the program through its windows ----------------------------------------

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


def arm(hour, film=None, minute=None):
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
    if minute is not None:
        click(804 + 150, 115 + 34)
        xdotool("key", "ctrl+a")
        xdotool("type", str(minute))
    click(804 + 112, 115 + 87)
    wait_window("Pustifilm")
    xdotool("key", "Return")
    time.sleep(0.3)


def playback(film, where, seconds, xvfb=None, grab=None):
    """bench_playback: the program's player, with its own counts, and the X
    server's CPU over the same span when its process is given. With grab, a
    function of (position, view's corner, view's size), it is then paused
    and grab is called with its frame on screen."""
    errors = tempfile.TemporaryFile("w+")
    p = subprocess.Popen([os.path.join(BENCH, "bench_playback"), film, str(seconds), where,
                          *(["--pause"] if grab else [])], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=errors, text=True)
    # Reading its lines must not wait for ever on a hung harness.
    guard = threading.Timer(SETTLE + seconds + 90, p.kill)
    guard.start()
    try:
        x0 = x1 = 0
        out = []
        for line in p.stdout:
            if line.startswith("measuring"):
                x0 = cpu_seconds(xvfb.pid) if xvfb else 0
            elif line.startswith("video"):
                x1 = cpu_seconds(xvfb.pid) if xvfb else 0
                out = line.split()
            elif line.startswith("paused") and out:
                _, pos, x, y = line.split()
                w, h = map(int, out[1].split("x"))
                grabbed = grab(float(pos), (int(x), int(y)), (w, h))
                p.stdin.write("done\n")
                p.stdin.flush()
        p.wait(30)
    finally:
        guard.cancel()
        stop(p)
    if not out:
        errors.seek(0)
        said = [line for line in errors.read().splitlines() if "ALSA" not in line and "pw.conf" not in line]
        raise RuntimeError(f"bench_playback {where} ended with {p.returncode}, printing no figures: " + " / ".join(said[-5:]))
    v = dict(zip(out[::2], out[1::2]))
    r = {"video": v["video"], "cpu": float(v["cpu"]), "drawn": float(v["drawn"]), "dropped": int(v["dropped"]),
         "from": int(v["from"]), "to": int(v["to"])}
    r["x"] = (x1 - x0) / ((r["to"] - r["from"]) / 1e9)
    if grab:
        r["picture"] = grabbed
    return r


def mpv_playback(film, cmd, seconds, tmp, xvfb=None, grab=None):
    """mpv playing film: CPU per second and frames dropped by its own count
    over a span starting SETTLE seconds after its start; then, with grab,
    paused and its frame on screen handed to grab as playback() does."""
    sock = os.path.join(tmp, "mpv-play.sock")
    peer = quiet(cmd + [f"--input-ipc-server={sock}", film])
    started = time.monotonic()
    try:
        ipc = MpvIpc(sock)
        time.sleep(max(0, started + SETTLE - time.monotonic()))
        shm = uses_shm(peer.pid)
        c0, d0, t0 = cpu_seconds(peer.pid), ipc.dropped(), time.monotonic_ns()
        x0 = cpu_seconds(xvfb.pid) if xvfb else 0
        time.sleep(seconds)
        c1, d1, t1 = cpu_seconds(peer.pid), ipc.dropped(), time.monotonic_ns()
        x1 = cpu_seconds(xvfb.pid) if xvfb else 0
        picture = None
        if grab:
            ipc.command("set_property", "pause", True)
            time.sleep(0.5)
            window = wait_window(".*mpv.*") or wait_window(".*")
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout if window else ""
            corner = [int(v) for v in re.findall(r"Absolute upper-left [XY]:\s+(-?\d+)", info)] or [0, 0]
            size = [int(v) for v in re.findall(r"(?:Width|Height): (\d+)", info)]
            picture = grab(float(ipc.number("time-pos")), tuple(corner), tuple(size))
        ipc.close()
    finally:
        stop(peer)
    span = (t1 - t0) / 1e9
    return {"cpu": (c1 - c0) / span, "dropped": d1 - d0, "from": t0, "to": t1, "x": (x1 - x0) / span, "shm": shm,
            "picture": picture}


def covers_screen(size, timeout=6):
    """Whether a window of the screen's size is mapped at its corner."""
    end = time.time() + timeout
    while time.time() < end:
        tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
        if f" {size[0]}x{size[1]}+0+0 " in tree:
            return True
        time.sleep(0.1)
    return False


def cover_whole_screen(size, timeout=10):
    """Brings bare_qt's window over the whole screen, as a user maximises
    one, and says whether it came. Under openbox the search by name does
    not see the window, by class it does; and a move asked for while the
    window manager still places the window is lost, so it is asked again."""
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^bare_qt$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            xdotool("windowmove", found[0], 0, 0)
            xdotool("windowsize", found[0], *size)
            time.sleep(0.3)
            info = subprocess.run(["xwininfo", "-id", found[0]], capture_output=True, text=True).stdout
            width = re.search(r"Width: (\d+)", info)
            height = re.search(r"Height: (\d+)", info)
            if width and height and (int(width.group(1)), int(height.group(1))) == tuple(size):
                return True
        time.sleep(0.1)
    return False


def program_playback(film, seconds, screen):
    """The program itself, as a user runs it: the film on its command line,
    armed for this minute through its windows, then fullscreen by its own
    key F. CPU of the program and of the X server over a span starting
    SETTLE seconds after the key."""
    if time.localtime().tm_sec >= 50:
        time.sleep(61 - time.localtime().tm_sec)
    p = quiet([PROGRAM, film])
    try:
        if not wait_window("Form1"):
            raise RuntimeError("the program's window never came up")
        time.sleep(0.5)
        now = time.localtime()
        arm(now.tm_hour, minute=now.tm_min)
        # The film starts at the next tick, with the window raised and the
        # player holding the keys.
        time.sleep(1.5)
        window = wait_window("Form1")
        for _ in range(5):
            xdotool("windowfocus", window)
            xdotool("key", "f")
            if covers_screen(screen.size):
                break
        else:
            raise RuntimeError("the program's key F brought no fullscreen window")
        time.sleep(SETTLE)
        shm = uses_shm(p.pid)
        c0, x0, t0 = cpu_seconds(p.pid), cpu_seconds(screen.xvfb.pid), time.monotonic_ns()
        time.sleep(seconds)
        c1, x1, t1 = cpu_seconds(p.pid), cpu_seconds(screen.xvfb.pid), time.monotonic_ns()
        if p.poll() is not None:
            raise RuntimeError(f"the program ended with {p.returncode} while playing")
    finally:
        stop(p)
    span = (t1 - t0) / 1e9
    return {"cpu": (c1 - c0) / span, "from": t0, "to": t1, "x": (x1 - x0) / span, "shm": shm}


# --- the measurements -------------------------------------------------------

def startup():
    log(f"\n1. start-up: process start to its first window mapped / first drawn in (ms), {RUNS} alternating rounds")
    peers = [("pustifilm", [PROGRAM]), ("bare Qt", [BARE_QT]),
             ("mpv x11", MPV_X11 + IDLE + ["--geometry=545x335"]), ("mpv gpu-sw", MPV_GPU + IDLE + ["--geometry=545x335"])]
    mapped = {name: [] for name, _ in peers}
    painted = {name: [] for name, _ in peers}
    # One start of each first, untimed: a build just made starts from a
    # cold disk cache once.
    for _, cmd in peers:
        subprocess.run([os.path.join(BENCH, "bench_mapped"), *cmd], capture_output=True, timeout=60)
    for _ in range(RUNS):
        for name, cmd in peers:
            out = subprocess.run([os.path.join(BENCH, "bench_mapped"), *cmd], capture_output=True, text=True,
                                 timeout=60).stdout.split()
            if len(out) == 2 and float(out[1]) >= 0:
                mapped[name].append(float(out[0]))
                painted[name].append(float(out[1]))
            time.sleep(0.3)
    for name, _ in peers:
        log(f"   {name:<11} mapped {spread(mapped[name])}; painted {spread(painted[name])}")
    ours = median(painted["pustifilm"])
    record("start-up to painted window, median", ours, "mpv x11", median(painted["mpv x11"]), "ms", "ratio <= 0.4")
    record("start-up to painted window, median", ours, "bare Qt", median(painted["bare Qt"]), "ms", "ratio <= 1.5")
    record("start-up to painted window, median", ours, "mpv gpu-sw", median(painted["mpv gpu-sw"]), "ms")


def waiting_cost(pid, xvfb, seconds):
    """CPU per hour of the process and of the X server beside it (from
    /proc, every thread, alive or gone), and the process's wake-ups a
    second, over seconds."""
    c0, x0, s0 = reading(pid), reading(xvfb.pid), switches(pid)
    time.sleep(seconds)
    c1, x1 = reading(pid), reading(xvfb.pid)
    return (span_cpu(pid, c0, c1) * 3600 / seconds, span_cpu(xvfb.pid, x0, x1) * 3600 / seconds,
            (switches(pid) - s0) / seconds)


def waiting_and_memory(film, screen):
    log(f"\n2. waiting cost over {WAIT:.0f} s and memory: armed pustifilm alone, then beside idle peers")
    # The floor on this machine: a bare Qt window whose label gets a new
    # text every second, with the X server's part. Past its first seconds,
    # as the program below: by then each digit has been drawn once.
    floor = quiet([BARE_QT, "--countdown"])
    time.sleep(3 if QUICK else 12)
    floor_cpu, floor_x, floor_wake = waiting_cost(floor.pid, screen.xvfb, WAIT)
    stop(floor)
    log(f"   the floor, a bare Qt window whose label changes every second: {floor_cpu:.2f} s CPU per hour"
        f" (X server {floor_x:.2f} s), {floor_wake:.2f} wake-ups/s")
    ours = start_program()
    rss_ours = status_kb(ours.pid, "VmRSS") / 1024
    arm((time.localtime().tm_hour + 12) % 24)
    time.sleep(3 if QUICK else 12)
    xw0 = switches(screen.xvfb.pid)
    cpu, x, wake = waiting_cost(ours.pid, screen.xvfb, WAIT)
    xwake = (switches(screen.xvfb.pid) - xw0) / WAIT
    log(f"   pustifilm armed, window on screen: {cpu:.2f} s CPU per hour (X server {x:.2f} s), {wake:.2f} wake-ups/s"
        f" (X server {xwake:.2f})")
    record("waiting, window on screen: CPU per hour, program + X server", cpu + x, "the floor", floor_cpu + floor_x, "s",
           "ratio <= 1.2")
    # A paint of Qt's wakes it twice more: the X server's answer, read on
    # Qt's X thread, and handed to the main thread.
    record("waiting, window on screen: wake-ups per second, the program", wake, "the floor", floor_wake, "/s",
           "ratio <= 1.2")
    record("waiting, window on screen: wake-ups per second, the X server", xwake, None, None, "/s")
    # Minimised, then covered by another window, under a window manager,
    # as a user does it: long spans, as the figures are tenths of a second
    # an hour.
    config = tempfile.mkdtemp()
    wm = quiet(["openbox", "--sm-disable"], env={**os.environ, "XDG_CONFIG_HOME": config})
    cover = None
    try:
        time.sleep(1.5)
        window = wait_window("Form1")
        xdotool("windowminimize", window)
        time.sleep(2)
        state = subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True).stdout
        if "Iconic" not in state:
            log(f"   the window did not minimise: {state.strip()}")
        cpu_m, x_m, wake_m = waiting_cost(ours.pid, screen.xvfb, HIDDEN)
        log(f"   pustifilm armed, minimised, {HIDDEN:.0f} s: {cpu_m:.2f} s CPU per hour (X server {x_m:.2f} s),"
            f" {wake_m:.2f} wake-ups/s")
        record("waiting, minimised: CPU per hour, program + X server", cpu_m + x_m, None, None, "s", "<= 0.2 s")
        xdotool("windowactivate", window)
        time.sleep(1)
        cover = quiet([BARE_QT])
        if not cover_whole_screen(screen.size):
            log("   the other window did not come over the whole screen")
        time.sleep(2)
        cpu_c, x_c, wake_c = waiting_cost(ours.pid, screen.xvfb, HIDDEN)
        log(f"   pustifilm armed, covered by another window, {HIDDEN:.0f} s: {cpu_c:.2f} s CPU per hour"
            f" (X server {x_c:.2f} s), {wake_c:.2f} wake-ups/s")
        record("waiting, covered: CPU per hour, program + X server", cpu_c + x_c, None, None, "s", "<= 0.2 s")
    finally:
        if cover:
            stop(cover)
        stop(wm)
    peers = {"mpv gpu-sw": quiet(MPV_GPU + IDLE), "mpv x11": quiet(MPV_X11 + IDLE), "bare Qt": quiet([BARE_QT])}
    time.sleep(3)
    rss = {name: status_kb(p.pid, "VmRSS") / 1024 for name, p in peers.items()}
    procs = {"pustifilm": ours, **peers}
    c0 = {n: reading(p.pid) for n, p in procs.items()}
    s0 = {n: switches(p.pid) for n, p in procs.items()}
    time.sleep(WAIT)
    cpu = {n: span_cpu(p.pid, c0[n], reading(p.pid)) / WAIT for n, p in procs.items()}
    sw = {n: (switches(p.pid) - s0[n]) / WAIT for n, p in procs.items()}
    for p in procs.values():
        stop(p)
    log("   side by side: " + "; ".join(f"{n}: {cpu[n] * 3600:.2f} s CPU per hour, {sw[n]:.2f} wake-ups/s" for n in procs))
    log(f"   idle RSS: pustifilm {rss_ours:.1f} MiB; " + "; ".join(f"{n} {v:.1f} MiB" for n, v in rss.items()))
    record("waiting: CPU per hour", cpu["pustifilm"] * 3600, "mpv gpu-sw", cpu["mpv gpu-sw"] * 3600, "s", "<= 1 s")
    record("waiting: wake-ups per second", sw["pustifilm"], "mpv gpu-sw", sw["mpv gpu-sw"], "/s")
    record("idle memory after start-up (RSS)", rss_ours, "mpv x11", rss["mpv x11"], "MiB")
    record("idle memory after start-up (RSS)", rss_ours, "mpv gpu-sw", rss["mpv gpu-sw"], "MiB", "ratio <= 0.6")


def area_playback(film, tmp):
    log(f"\n3. playback cost in the player area, 1280x720 H.264 30 fps, {SECONDS:.0f} s after {SETTLE:.0f} s to settle")
    ours = playback(film, "area", SECONDS)
    log(f"   pustifilm: video area {ours['video']}, {ours['cpu']:.3f} s/s, drawn {ours['drawn']:.1f}/s,"
        f" dropped {ours['dropped']}")
    geometry = ["--geometry=" + ours["video"]]
    peers = {"mpv gpu-sw": mpv_playback(film, MPV_GPU + geometry, SECONDS, tmp),
             "mpv x11": mpv_playback(film, MPV_X11 + geometry, SECONDS, tmp)}
    for name, p in peers.items():
        log(f"   {name}: window {ours['video']}, {p['cpu']:.3f} s/s, dropped {p['dropped']}")
    record("playback CPU per second, player area", ours["cpu"], "mpv gpu-sw", peers["mpv gpu-sw"]["cpu"], "s/s",
           "ratio <= 0.8")
    record("playback CPU per second, player area", ours["cpu"], "mpv x11", peers["mpv x11"]["cpu"], "s/s")
    return ours["video"]


def minute(kind, film, video, tmp):
    """bench_minute runs, timed by the film's own pixels on screen."""
    watcher = Watcher(2 * RUNS * 8 + 30)
    try:
        out = subprocess.run([os.path.join(BENCH, "bench_minute"), film, str(RUNS)], capture_output=True,
                             text=True, timeout=2 * RUNS * 20 + 60).stdout
    finally:
        time.sleep(0.2)
        watcher.stop()
    runs = [line.split() for line in out.splitlines() if line.startswith("run ")]
    boundaries = [int(r[3]) for r in runs] + [None]
    on_screen = {}
    for mode in ("prepared", "late"):
        seen, inside, not_first, early, missing = [], [], [], 0, 0
        for i, r in enumerate(runs):
            if r[1] != mode:
                continue
            inside.append(float(dict(zip(r[2::2], r[3::2]))["total"]))
            # Film pixels before the minute, since this run's window came up.
            if watcher.first_film(boundaries[i] - 3_400_000_000, boundaries[i]):
                early += 1
            hit = watcher.first_film(boundaries[i], boundaries[i + 1])
            if not hit:
                missing += 1
                continue
            seen.append((hit[0] - boundaries[i]) / 1e6)
            if hit[1] != 0:
                not_first.append(hit[1])
        what = "film prepared" if mode == "prepared" else "film changed in the last second (not prepared)"
        log(f"   {kind}, {what}: on screen {spread(seen)}, 95th percentile {p95(seen):.1f} ms;"
            f" the program's own count {spread(inside)}")
        if not_first or early or missing:
            log(f"     first picture on screen a later frame than the first: {not_first or 'never'};"
                f" film on screen before the minute: {early} runs; film never seen: {missing} runs")
        on_screen[mode] = seen
    record(f"minute-to-frame {kind}, prepared, median", median(on_screen["prepared"]), None, None, "ms", "<= 50 ms")
    record(f"minute-to-frame {kind}, prepared, 95th percentile", p95(on_screen["prepared"]), None, None, "ms")
    peer = mpv_loadfile(film, video, tmp)
    log(f"   {kind}, mpv x11 --idle, loadfile to the film's first frame on screen: {spread(peer)},"
        f" 95th percentile {p95(peer):.1f} ms")
    record(f"not prepared {kind}: first frame on screen, median", median(on_screen["late"]), "mpv x11 loadfile",
           median(peer), "ms", "ratio <= 1.0")


def mpv_loadfile(film, video, tmp):
    sock = os.path.join(tmp, "mpv-idle.sock")
    peer = quiet(MPV_X11 + IDLE + [f"--geometry={video}", f"--input-ipc-server={sock}"])
    times = []
    try:
        ipc = MpvIpc(sock)
        time.sleep(1)
        watcher = Watcher(RUNS * 12 + 10)
        try:
            for _ in range(RUNS):
                sent = time.monotonic_ns()
                ipc.command("loadfile", film)
                hit = watcher.wait_film(sent, 10)
                if hit:
                    times.append((hit[0] - sent) / 1e6)
                    if hit[1] != 0:
                        log(f"     mpv showed frame {hit[1]} first")
                time.sleep(0.3)
                ipc.command("stop")
                time.sleep(0.5)
        finally:
            watcher.stop()
        ipc.close()
    finally:
        stop(peer)
    return times


def fullscreen(kind, film, tmp, screen):
    """Both players fullscreen: CPU with the X server's, and the frames
    bench_watch sees."""
    width, height, fps, codec = FILM_KINDS[kind]
    log(f"\n   {kind} ({width}x{height} {codec} {fps} fps) on a {screen.size[0]}x{screen.size[1]} screen"
        f" ({screen.display}), {SECONDS:.0f} s after {SETTLE:.0f} s to settle")
    figures = {}
    for name in ("pustifilm", "mpv x11 --fs", "mpv x11 --fs, sws-fast"):
        watcher = Watcher(SETTLE + SECONDS + 90, lock=True)
        try:
            if name == "pustifilm":
                r = program_playback(film, SECONDS, screen)
            else:
                cmd = MPV_X11_FAST if name.endswith("sws-fast") else MPV_X11
                r = mpv_playback(film, cmd + ["--fs"], SECONDS, tmp, screen.xvfb)
        finally:
            watcher.stop()
        r["shown"], r["gaps"] = watcher.frames(r["from"], r["to"])
        own = f"; its own count: dropped {r['dropped']}" if "dropped" in r else ""
        log(f"   {name}: CPU {r['cpu']:.3f} s/s (X server {r['x']:.3f} s/s), shared memory"
            f" {'in use' if r['shm'] else 'NOT in use'}; on screen {r['shown']:.1f} frames/s,"
            f" {r['gaps']} never shown{own}")
        figures[name] = r
    return figures["pustifilm"], figures["mpv x11 --fs"], figures["mpv x11 --fs, sws-fast"]


def fullscreen_case(kind, film, size, tmp):
    screen = Screen(*size)
    try:
        ours, peer, fast = fullscreen(kind, film, tmp, screen)
    finally:
        screen.close()
    if not peer["shm"]:
        # On a display it took for remote: slower than on a desktop.
        kind += " (mpv without shared memory: not a fair peer)"
    if kind.startswith(("1080p30", "2160p30")):
        record(f"fullscreen CPU per second, {kind}, the program alone", ours["cpu"], "mpv x11 --fs", peer["cpu"], "s/s")
        record(f"fullscreen CPU per second, {kind}, program + X server", ours["cpu"] + ours["x"], "mpv x11 --fs",
               peer["cpu"] + peer["x"], "s/s", "ratio <= 0.9")
        # At the film's own size both convert through libswscale's fast paths.
        record(f"fullscreen CPU per second, {kind}, program + X server", ours["cpu"] + ours["x"],
               "mpv x11 --fs, sws-fast", fast["cpu"] + fast["x"], "s/s", "ratio <= 1")
    else:
        record(f"fullscreen CPU per second, {kind}, program + X server", ours["cpu"] + ours["x"], "mpv x11 --fs",
               peer["cpu"] + peer["x"], "s/s")
        record(f"frames shown per second, {kind} fullscreen", ours["shown"], "mpv x11 --fs", peer["shown"], "/s",
               "60 /s")
        record(f"frames never shown in {SECONDS:.0f} s, {kind}", ours["gaps"], "mpv x11 --fs", peer["gaps"], "")


FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class WindowManager:
    """openbox on the current display, with a configuration of its own,
    once it has taken the screen."""

    def __init__(self, tmp):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "openbox-config"))
        self.p = quiet(["openbox", "--sm-disable"], env=env)
        end = time.time() + 10
        while time.time() < end and "window id" not in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout:
            time.sleep(0.05)
        time.sleep(0.3)

    def close(self):
        stop(self.p)


def armed_run(film, watcher, tmp):
    """One start of the program armed from its command line for a minute
    about 6.5 s away on its clock (moved by libfaketime by whole seconds),
    fullscreen: (ms from the minute to the film's first frame on screen,
    that frame's number, film seen before the minute), or None."""
    real, mono = time.time(), time.monotonic_ns()
    # A whole hour ahead is a whole minute in any zone.
    minute = (int(real) // 3600 + 2) * 3600
    offset = round(minute - (real + 6.5))
    boundary = mono + int((minute - offset - real) * 1e9)
    at = time.strftime("%H:%M", time.localtime(minute))
    env = dict(os.environ, LD_PRELOAD=f"{os.path.join(BUILD, 'bench', 'libbench_faketime_alone.so')} {FAKETIME}",
               FAKETIME=f"+{offset}", FAKETIME_DONT_FAKE_MONOTONIC="1",
               XDG_CONFIG_HOME=os.path.join(tmp, "armed-config"))
    p = quiet([PROGRAM, "--at", at, "--fullscreen", "--", film], env=env)
    try:
        hit = watcher.wait_film(boundary, (boundary - time.monotonic_ns()) / 1e9 + 5)
        early = watcher.first_film(boundary - 7_000_000_000, boundary) is not None
        time.sleep(0.5)
    finally:
        stop(p)
    time.sleep(0.5)
    if not hit:
        return None
    return (hit[0] - boundary) / 1e6, hit[1], early


def armed(kind, film, tmp, manager):
    """The program started armed fullscreen through its command line, seen
    from the X server, on a bare server and under openbox."""
    screen = Screen(1920, 1080)
    wm = WindowManager(tmp) if manager else None
    where = "under openbox" if manager else "bare Xvfb"
    try:
        watcher = Watcher(RUNS * 12 + 30, lock=True)
        try:
            runs = [armed_run(film, watcher, tmp) for _ in range(RUNS)]
        finally:
            watcher.stop()
    finally:
        if wm:
            wm.close()
        screen.close()
    seen = [r[0] for r in runs if r]
    firsts = [r[1] for r in runs if r]
    later = [f"run {i + 1}: frame {r[1]}" for i, r in enumerate(runs) if r and r[1] != 0]
    early = sum(1 for r in runs if r and r[2])
    log(f"   {kind}, {where}: minute to the first frame on screen {spread(seen)}, 95th percentile {p95(seen):.1f} ms;"
        f" first frames seen {firsts}; a later frame first: {', '.join(later) or 'none'};"
        f" film on screen before the minute: {early} runs; never seen: {runs.count(None)} runs")
    record(f"armed fullscreen {kind} on 1920x1080, {where}: minute to the first frame, median", median(seen),
           None, None, "ms")
    record(f"armed fullscreen {kind} on 1920x1080, {where}: minute to the first frame, 95th percentile",
           p95(seen), None, None, "ms", "<= 20 ms (95th)")


def picture_grabber(film, fps, tmp):
    """A grab: the frame on screen against ffmpeg's lanczos scaling of the
    same frame of the film to the size it is shown at, as (SSIM, PSNR) of
    their RGB. The frame is the one at the player's position, or a
    neighbour of it where a timestamp rounds the other way."""
    def grab(position, corner, size):
        shot = os.path.join(tmp, "shot.xwd")
        subprocess.run(["xwd", "-root", "-silent", "-out", shot], check=True)
        view = f"crop={size[0]}:{size[1]}:{corner[0]}:{corner[1]}"
        raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", shot, "-vf", view, "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
        # The picture within the view: letterboxed by black, bordered magenta.
        w, h = size
        lit = lambda i: sum(raw[3 * i:3 * i + 3]) > 60
        row = [x for x in range(w) if lit(h // 2 * w + x)]
        col = [y for y in range(h) if lit(y * w + w // 2)]
        if not row or not col:
            return float("nan"), float("nan")
        x0, pw, y0, ph = row[0], row[-1] - row[0] + 1, col[0], col[-1] - col[0] + 1
        frame = os.path.join(tmp, "shown.png")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", shot, "-vf",
                        f"{view},crop={pw}:{ph}:{x0}:{y0}", frame], check=True)
        best = (float("nan"), float("nan"))
        for n in {max(0, round(position * fps) + d) for d in (-1, 0, 1)}:
            ref = os.path.join(tmp, "lanczos.png")
            # The films carry no colour tags: BT.709, as players take HD.
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", film, "-vf",
                            f"select=eq(n\\,{n}),scale={pw}:{ph}:flags=lanczos+accurate_rnd+full_chroma_int"
                            ":in_color_matrix=bt709,format=rgb24", "-frames:v", "1", ref], check=True)
            said = subprocess.run(["ffmpeg", "-i", frame, "-i", ref, "-lavfi",
                                   "[0]format=gbrp,split[a][c];[1]format=gbrp,split[b][d];[a][b]ssim;[c][d]psnr",
                                   "-f", "null", "-"], capture_output=True, text=True).stderr
            ssim = re.search(r"SSIM .*All:([0-9.]+)", said)
            psnr = re.search(r"PSNR .*average:([0-9.]+|inf)", said)
            if ssim and psnr and not float(ssim.group(1)) <= best[0]:
                best = (float(ssim.group(1)), float(psnr.group(1)))
        return best
    return grab


def picture_case(name, kind, film, size, where, tmp):
    """The program and mpv, by default and with libswscale's fast paths, on
    the same screen: CPU with the X server's, and the picture's likeness to
    ffmpeg's lanczos scaling."""
    width, height, fps, _ = FILM_KINDS[kind]
    screen = Screen(*size)
    try:
        log(f"\n   {name}: {width}x{height} {fps} fps on {size[0]}x{size[1]} ({screen.display}), {where}")
        grab = picture_grabber(film, fps, tmp)
        ours = playback(film, where, SECONDS, screen.xvfb, grab)
        window = ["--fs"] if where == "fullscreen" else ["--geometry=" + ours["video"]]
        figures = {"pustifilm": ours}
        for peer, cmd in (("mpv x11", MPV_X11), ("mpv x11 sws-fast", MPV_X11_FAST)):
            figures[peer] = mpv_playback(film, cmd + window, SECONDS, tmp, screen.xvfb, grab)
        for who, r in figures.items():
            ssim, psnr = r["picture"] or (float("nan"), float("nan"))
            shm = "" if who == "pustifilm" or r["shm"] else ", NOT using shared memory"
            log(f"   {who:<17} CPU {r['cpu'] + r['x']:.3f} s/s (program {r['cpu']:.3f}, X server {r['x']:.3f}),"
                f" SSIM {ssim:.4f}, PSNR {psnr:.2f} dB{shm}")
    finally:
        screen.close()
    for peer in ("mpv x11", "mpv x11 sws-fast"):
        record(f"{name}: CPU per second, program + X server", ours["cpu"] + ours["x"], peer,
               figures[peer]["cpu"] + figures[peer]["x"], "s/s", "ratio <= 1.0" if peer == "mpv x11" else None)
    for i, metric in ((0, "SSIM"), (1, "PSNR dB")):
        for peer in ("mpv x11", "mpv x11 sws-fast"):
            record(f"{name}: {metric} against ffmpeg's lanczos", ours["picture"][i], peer, figures[peer]["picture"][i],
                   "SSIM" if i == 0 else "dB", "within 0.002 of mpv x11" if i == 0 and peer == "mpv x11" else None)


def section(name, fn, *args):
    """A failed part is reported and the rest still runs."""
    try:
        return fn(*args)
    except Exception:
        log(f"   {name} could not be measured:")
        log("   " + traceback.format_exc().replace("\n", "\n   "))
        return None


def table():
    log("\n| figure | pustifilm | peer | peer's figure | ratio | goal |")
    log("|---|---|---|---|---|---|")
    for name, ours, peer_name, peer, unit, goal in results:
        ratio = f"{ours / peer:.2f}" if peer_name and peer else ""
        log(f"| {name} | {shown(ours, unit)} | {peer_name or ''} | {shown(peer, unit) if peer_name else ''} | {ratio} |"
            f" {goal or ''} |")


def main():
    tmp = tempfile.mkdtemp()
    os.makedirs(os.path.join(tmp, "runtime"), mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(tmp, "runtime")
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    started = time.time()
    mpv = subprocess.run(["mpv", "--version"], capture_output=True, text=True).stdout.split()[1]
    load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    log(f"machine: {os.cpu_count()} cores, load average {load} before the start; {time.strftime('%Y-%m-%d')};"
        f" mpv {mpv}; runs {RUNS}, spans {SECONDS:.0f} s, waiting {WAIT:.0f} s")
    log("films (made once, kept in the build folder):")
    films = {kind: make_film(kind) for kind in FILM_KINDS}

    def wanted(name):
        return not ONLY or name in ONLY

    screen = Screen(1280, 800)
    video = "245x200"
    try:
        if wanted("startup"):
            section("start-up", startup)
        if wanted("waiting"):
            section("waiting cost and memory", waiting_and_memory, films["720p30"], screen)
        if wanted("area"):
            video = section("playback in the area", area_playback, films["720p30"], tmp) or video
        if wanted("minute"):
            log(f"\n4. minute-to-frame: from hh:mm:00 of the program's clock to the film's first frame on screen"
                f" (read back from the window), {RUNS} runs each")
            for kind in ("720p30", "1080p30", "2160p30"):
                section(f"minute-to-frame {kind}", minute, kind, films[kind], video, tmp)
    finally:
        screen.close()
    if wanted("fullscreen"):
        log("\n5. fullscreen: CPU per second and the film frames that reach the screen (read back from it)")
        for kind, size in (("1080p30", (1920, 1080)), ("2160p30", (3840, 2160)), ("2160p60", (3840, 2160))):
            section(f"fullscreen {kind}", fullscreen_case, kind, films[kind], size, tmp)
    if wanted("armed"):
        log(f"\n6. armed fullscreen: the program started with --at HH:MM --fullscreen FILM, its clock moved by"
            f" libfaketime; from the minute to the film's first frame on screen (read back from it), {RUNS} runs each")
        for manager in (False, True):
            for kind in ("1080p30", "2160p30"):
                section(f"armed fullscreen {kind}", armed, kind, films[kind], tmp, manager)
    if wanted("picture"):
        log("\n7. the picture, at its own size and scaled: CPU with the X server's, and SSIM/PSNR of a paused"
            " frame on screen against ffmpeg's lanczos scaling of it")
        for name, kind, size, where in (("1:1, 1080p fullscreen on 1920x1080", "1080p30", (1920, 1080), "fullscreen"),
                                        ("720p fullscreen on 1920x1080", "720p30", (1920, 1080), "fullscreen"),
                                        ("4K fullscreen on 1920x1080", "2160p30", (1920, 1080), "fullscreen"),
                                        ("4K in the player area", "2160p30", (1280, 800), "area")):
            section(f"picture {name}", picture_case, name, kind, films[kind], size, where, tmp)
    table()
    load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    log(f"\n(took {time.time() - started:.0f} s; load average {load} at the end)")
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
