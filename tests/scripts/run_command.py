#!/usr/bin/env python3
"""The README's run command as a user without a display meets it, in a terminal (a
pseudo-terminal of the test's own), in a home of its own, with polls 20 times faster.

    run_command.py <case> <source folder> <build folder>

ctrl-c        Ctrl-C ten times in a row: each time the run's readings are saved, "Application
              closed" is logged, the command ends with status 0 and the virtual display is gone.
hang-up       The terminal closed under it, twice: the same.
second-start  A second start while a monitor runs ends at once, saying so, and leaves the first
              one running.
head-line     A head on a line of ports.conf that is valid for the monitor ("com1 = <device>
              # the head") is the head the command starts the monitor with.

The command builds into <source>/build: the case is skipped (77) for another build folder.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Failure(Exception):
    pass


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise Failure("not within %d s: %s" % (seconds, what))


class Home:
    """A user's home with the XDG folders, and the environment of a terminal without display."""

    def __init__(self, parent):
        self.path = tempfile.mkdtemp(prefix="home-", dir=parent)
        for sub in ("config/Brumacast", "docs", "data", "run", "tmp"):
            os.makedirs(os.path.join(self.path, sub))
        os.chmod(os.path.join(self.path, "run"), 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        no_bus = "unix:path=" + os.path.join(self.path, "no-bus")
        env.update(HOME=self.path, XDG_CONFIG_HOME=self.path + "/config",
                   XDG_DOCUMENTS_DIR=self.path + "/docs", XDG_DATA_HOME=self.path + "/data",
                   XDG_RUNTIME_DIR=self.path + "/run", TMPDIR=self.path + "/tmp",
                   BRUMACAST_POLL_SCALE="20", DBUS_SESSION_BUS_ADDRESS=no_bus,
                   DBUS_SYSTEM_BUS_ADDRESS=no_bus, TERM="dumb")
        self.env = env

    def log(self):
        folder = os.path.join(self.path, "docs/Kestrix/Logs")
        text = ""
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                if name.endswith("_log.txt") and not name.endswith("FTP_log.txt"):
                    with open(os.path.join(folder, name), encoding="utf-8",
                              errors="replace") as f:
                        text += f.read()
        return text

    def left_in_tmp(self):
        return os.listdir(os.path.join(self.path, "tmp"))


class Terminal:
    """sh scripts/run.sh as the foreground job of a terminal of its own."""

    def __init__(self, source, env):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(source)
            os.execvpe("sh", ["sh", "scripts/run.sh"], env)
        self.output = b""
        self.status = None
        self.env = env

    def read(self, seconds=0.0):
        """What the terminal shows; reads for up to `seconds` more."""
        deadline = time.monotonic() + seconds
        while self.master is not None:
            left = max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                break
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        return self.output.decode(errors="replace")

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self.master)
        self.master = None

    def wait(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.master is not None:
                self.read(0.1)
            else:
                time.sleep(0.1)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                return True
        return False

    def kill(self):
        """After a failure: the command's group, and the virtual display it may have left."""
        if self.status is not None:
            return
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.pid, sig)
            except OSError:
                pass
            if self.wait(10):
                break
        end_virtual_displays(self.env["TMPDIR"])


def end_virtual_displays(tmp):
    """Ends the holders of the virtual displays the command keeps in `tmp`: each display then
    goes with its files (a command killed before its end could not end them)."""
    for name in os.listdir(tmp):
        try:
            with open(os.path.join(tmp, name, "display")) as f:
                holder = int(f.read().split()[2])
            os.kill(holder, signal.SIGTERM)
        except (OSError, ValueError, IndexError):
            pass
    wait_until_quiet = time.monotonic() + 10
    while any(n.startswith("xvfb-run.") for n in os.listdir(tmp)) and \
            time.monotonic() < wait_until_quiet:
        time.sleep(0.1)


def display_of(output):
    found = re.search(r"virtual X display :(\d+)", output)
    return found.group(1) if found else None


def stop_and_check(home, terminal, stop, signal_name):
    """Runs until readings are kept, stops with `stop`, and checks the close."""
    try:
        try:
            wait_until(lambda: "Startup complete..." in home.log(), 240, "the monitor's start")
        except Failure as failure:
            raise Failure("%s\n--- terminal\n%s\n--- log\n%s"
                          % (failure, terminal.read(), home.log()))
        # A weather poll every second, one in three kept.
        terminal.read(6)
        display = display_of(terminal.read())
        stop(terminal)
        if not terminal.wait(90):
            raise Failure("still running 90 s after %s:\n%s" % (signal_name, home.log()))
    finally:
        terminal.kill()
    output = terminal.read()
    log = home.log()
    problems = []
    if not os.WIFEXITED(terminal.status) or os.WEXITSTATUS(terminal.status) != 0:
        problems.append("status %s" % (os.WEXITSTATUS(terminal.status)
                                       if os.WIFEXITED(terminal.status)
                                       else "signal %d" % os.WTERMSIG(terminal.status)))
    if "Received " + signal_name not in log:
        problems.append("no \"Received %s\"" % signal_name)
    saved = [int(n) for n in re.findall(r"Saved -> \S+ (\d+) points", log)]
    if not saved or max(saved) < 1:
        problems.append("the run's readings not saved")
    if "Application closed" not in log:
        problems.append("no \"Application closed\"")
    if "X11 connection broke" in output:
        problems.append("the display went first")
    if display is None:
        problems.append("no virtual display announced")
    else:
        try:
            wait_until(lambda: not os.path.exists("/tmp/.X%s-lock" % display), 10, "")
        except Failure:
            problems.append("the virtual display :%s is still there" % display)
    if home.left_in_tmp():
        problems.append("left in the temporary folder: %s" % home.left_in_tmp())
    return problems, output, log


def repeated(source, work, tries, stop, signal_name):
    failures = 0
    for attempt in range(1, tries + 1):
        home = Home(work)
        terminal = Terminal(source, home.env)
        problems, output, log = stop_and_check(home, terminal, stop, signal_name)
        if problems:
            failures += 1
            print("try %d: %s\n--- terminal\n%s\n--- log\n%s" % (attempt, "; ".join(problems),
                                                                 output, log))
        shutil.rmtree(home.path, ignore_errors=True)
    print("%s: %d of %d tries closed cleanly" % (signal_name, tries - failures, tries))
    return failures == 0


def ctrl_c(source, work):
    return repeated(source, work, 10, lambda t: t.type(b"\x03"), "SIGINT")


def hang_up(source, work):
    return repeated(source, work, 2, lambda t: t.close(), "SIGHUP")


def second_start(source, work, build):
    home = Home(work)
    env = dict(home.env, QT_QPA_PLATFORM="offscreen")
    first = subprocess.Popen([os.path.join(build, "Brumacast"), "/Sim=1"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: "Startup complete..." in home.log(), 60, "the first monitor's start")
        second = subprocess.Popen(["sh", "scripts/run.sh"], cwd=source, env=home.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            out, err = second.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            print("The second start still waits after 120 s")
            os.killpg(second.pid, signal.SIGKILL)
            second.communicate()
            end_virtual_displays(home.env["TMPDIR"])
            return False
        ok = True
        if second.returncode != 1 or "already running" not in err:
            print("The second start did not end saying a monitor runs: status %d\n%s%s"
                  % (second.returncode, out, err))
            ok = False
        if "virtual X display" in out:
            print("The second start made a virtual display")
            ok = False
        if first.poll() is not None:
            print("The first monitor ended")
            ok = False
        return ok
    finally:
        first.send_signal(signal.SIGTERM)
        first.wait(60)


def head_line(source, work, build):
    home = Home(work)
    station = subprocess.Popen([os.path.join(build, "fakestation")], env=home.env,
                               stdout=subprocess.PIPE, text=True)
    try:
        device = station.stdout.readline().strip().removeprefix("device: ")
        ports = os.path.join(home.path, "config/Brumacast/ports.conf")
        with open(ports, "w") as f:
            f.write("# set by hand\n com1 = %s   # the head\n" % device)
        terminal = Terminal(source, home.env)
        problems, output, log = stop_and_check(home, terminal, lambda t: t.type(b"\x03"),
                                               "SIGINT")
        if "Sensor head: COM1=" + device not in output:
            problems.append("not started with the head of ports.conf")
        if "Begin set date" not in log:
            problems.append("the head's clock was not set")
        if problems:
            print("%s\n--- terminal\n%s\n--- log\n%s" % ("; ".join(problems), output, log))
        return not problems
    finally:
        station.send_signal(signal.SIGINT)
        station.wait(60)


def main():
    case, source, build = sys.argv[1], os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
    if build != os.path.join(source, "build"):
        print("run.sh builds into %s/build, not %s: skipped" % (source, build))
        return SKIP
    work = tempfile.mkdtemp(prefix="run-command-")
    try:
        if case == "ctrl-c":
            ok = ctrl_c(source, work)
        elif case == "hang-up":
            ok = hang_up(source, work)
        elif case == "second-start":
            ok = second_start(source, work, build)
        elif case == "head-line":
            ok = head_line(source, work, build)
        else:
            print("unknown case " + case)
            return 2
    except Failure as failure:
        print(failure)
        ok = False
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
