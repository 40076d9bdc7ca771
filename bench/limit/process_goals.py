"""The goals of whole processes, measured from outside:

  - a headless program's whole process, start to end, beside /usr/bin/true, the two
    started in turn (the median of each in a round, the ratio of each round), and the
    shared objects it loads (the dynamic loader's LD_DEBUG=files report), SDL among
    them or not;
  - a cutter waiting for a key in a window under Xvfb: the CPU time of all its threads
    (/proc/PID/task/*/schedstat, in nanoseconds) over a stretch of real time after its
    cut, as a share of one core, with how many times a second its threads were put on
    a CPU (its wake-ups) and the X server's CPU over the same stretch; and the same of
    vgademo polling the tick count over its pointer picture, where nothing changes on
    the screen for seconds (from 12 s after its start).

Each is measured in several rounds; the summary gives the min-max over them beside the
goal.

usage: /usr/bin/python3 bench/limit/process_goals.py BUILD_DIR [--rounds N] [--settle S]
                                                    [--wait S]
"""
import argparse
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# Program and arguments: a whole headless run of the cutter (headless, its key wait ends
# at once), and the same program started only to print its usage.
HEADLESS = [("framecut256", ["SHEET256.PCX", "SPR"]), ("framecut256", [])]
# Program, arguments, what it does meanwhile, and the seconds after its start that the
# measurement begins (None: --settle).
WINDOW = [("framecut256", ["SHEET256.PCX", "SPR"], "waiting for a key", None),
          ("framecut16", ["SHEET16.PCX", "SPR"], "waiting for a key", None),
          ("vgademo", [], "polling the tick", 12.0)]
RUNS = 21  # starts of each side a round


def goal(name, values, most):
    """A summary line: the min-max of the values against the most they may be."""
    return (name, f"{min(values):.2f}-{max(values):.2f}", f"≤ {most:g}", max(values) <= most)


def one_run(command, env, cwd):
    """Wall and CPU seconds (user and system) of one process, start to end."""
    start = time.perf_counter()
    p = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime


def shared_objects(command, env, cwd):
    """The shared objects the process loaded, by the dynamic loader's own report."""
    run = subprocess.run(command, env=dict(env, LD_DEBUG="files"), cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    names = set()
    for line in run.stderr.splitlines():
        # "     12345:	file=libSDL2-2.0.so.0 [0];  needed by ./framecut256 [0]"
        if "file=" in line and ("needed by" in line or "dynamically loaded by" in line):
            names.add(line.split("file=", 1)[1].split()[0])
    return sorted(names)


def headless(bin_dir, work, rounds):
    env = dict(os.environ, A000_DISPLAY="none")
    env.pop("A000_SCRIPT", None)
    results = []
    for program, args in HEADLESS:
        command = [os.path.join(bin_dir, program)] + args
        ratios, cpu_ratios, ours_ms, true_ms = [], [], [], []
        for _ in range(rounds):
            ours = [one_run(command, env, work) for _ in range(RUNS)]
            true = [one_run(["/usr/bin/true"], env, work) for _ in range(RUNS)]
            ours_ms.append(1000 * statistics.median(w for w, _ in ours))
            true_ms.append(1000 * statistics.median(w for w, _ in true))
            ratios.append(ours_ms[-1] / true_ms[-1])
            cpu_ratios.append(statistics.median(c for _, c in ours) /
                              max(statistics.median(c for _, c in true), 1e-4))
        objects = shared_objects(command, env, work)
        label = " ".join([program] + args) if args else program + " (its usage only)"
        sdl = [o for o in objects if "libSDL" in o]
        print(f"  {label:34s} {min(ours_ms):6.2f}-{max(ours_ms):.2f} ms, "
              f"/usr/bin/true {min(true_ms):.2f}-{max(true_ms):.2f} ms: "
              f"{min(ratios):.2f}-{max(ratios):.2f}x (CPU time {min(cpu_ratios):.1f}-"
              f"{max(cpu_ratios):.1f}x); "
              f"{len(objects)} shared objects, SDL {'loaded' if sdl else 'not loaded'}",
              flush=True)
        results.append(goal(f"headless {label}, whole process ÷ /usr/bin/true", ratios, 2.0))
        results.append((f"headless {label}, a window library loaded",
                        "SDL" if sdl else "none", "none", not sdl))
    return results


def threads(pid):
    """CPU time of every thread of the process, in nanoseconds, and their context
    switches; /proc/PID/task/TID/schedstat starts with the thread's time on a CPU, and
    its second field is the time it waited to run, the third the times it ran."""
    cpu = switches = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                fields = f.read().split()
            cpu += int(fields[0])
            switches += int(fields[2])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return cpu, switches


def start_xvfb():
    """A virtual X server of our own; its process and display name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("process_goals.py: Xvfb did not start")
    return xvfb, ":" + display


def waiting(bin_dir, work, rounds, settle, wait):
    xvfb, display = start_xvfb()
    results = []
    try:
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write("600s key Enter\n")  # long after the measurement ends
        env = dict(os.environ, DISPLAY=display, A000_DISPLAY="window",
                   A000_SCRIPT=os.path.join(work, "script.txt"))
        env.pop("XAUTHORITY", None)
        for program, args, doing, start in WINDOW:
            shares, switches, server = [], [], []
            for _ in range(rounds):
                p = subprocess.Popen([os.path.join(bin_dir, program)] + args, env=env, cwd=work,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    # The window is open, the cut done and the marks shown, or vgademo's
                    # pointer picture up.
                    time.sleep(settle if start is None else start)
                    if p.poll() is not None:
                        sys.exit(f"process_goals.py: {program} ended with {p.returncode} in a window")
                    (c0, s0), (x0, _) = threads(p.pid), threads(xvfb.pid)
                    w0 = time.perf_counter()
                    time.sleep(wait)
                    (c1, s1), (x1, _) = threads(p.pid), threads(xvfb.pid)
                    seconds = time.perf_counter() - w0
                finally:
                    p.send_signal(signal.SIGTERM)
                    try:
                        p.wait(10)
                    except subprocess.TimeoutExpired:
                        p.kill()
                        p.wait()
                shares.append(100 * (c1 - c0) / 1e9 / seconds)
                switches.append((s1 - s0) / seconds)
                server.append(100 * (x1 - x0) / 1e9 / seconds)
            print(f"  {program + ' ' + doing:34s} {min(shares):.3f}-{max(shares):.3f}% of a "
                  f"core, run {min(switches):.0f}-{max(switches):.0f} times a second; "
                  f"Xvfb {min(server):.3f}-{max(server):.3f}%", flush=True)
            results.append(goal(f"{program} {doing} in a window, % of a core", shares, 0.2))
    finally:
        xvfb.terminate()
        xvfb.wait()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds before measuring")
    parser.add_argument("--wait", type=float, default=10.0, help="seconds measured")
    a = parser.parse_args()
    build = os.path.abspath(a.build)
    bin_dir = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory(prefix="a000-goals-") as work:
        for f in os.listdir(os.path.join(build, "run")):
            shutil.copy(os.path.join(build, "run", f), work)
        print("A headless program's whole process, start to end")
        results = headless(bin_dir, work, a.rounds)
        print(f"In a window under Xvfb, {a.wait:.0f} s from {a.settle:.0f} s after the start")
        results += waiting(bin_dir, work, a.rounds, a.settle, a.wait)
    print(f"\nGoals: min-max over {a.rounds} rounds")
    for name, measured, most, met in results:
        print(f"  {name:62s} {measured:>11s} {most:>6s}  {'met' if met else 'not met'}")


if __name__ == "__main__":
    main()
