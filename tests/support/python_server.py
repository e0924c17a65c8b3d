"""A warm interpreter for the tests' reference scripts.

    python_server.py start SOCKET
    python_server.py stop SOCKET

numpy and scipy take most of a second to import, far longer than the references the tests
ask of them. `start` imports both once, listens on the Unix socket SOCKET in the
background and returns when it is ready; each request is then run in a fork of that
interpreter, which has them imported already. `stop` ends the server. A server that has
had no request for IDLE_SECONDS ends by itself, so a test run that is cut short leaves
nothing behind; a test that finds no server runs the interpreter itself.

A request is a count of fields and the fields, each as its length in decimal, a line feed
and its bytes: "run", the working directory, the script and its arguments, or "stop".
The answer has the same form: the exit status, the standard output and the standard error.
"""
import os
import signal
import socket
import sys
import tempfile
import traceback

IDLE_SECONDS = 300


def read_line(stream):
    line = stream.readline()
    if not line.endswith(b"\n"):
        raise EOFError("request cut short")
    return int(line)


def read_fields(stream):
    fields = []
    for _ in range(read_line(stream)):
        length = read_line(stream)
        data = stream.read(length)
        if len(data) != length:
            raise EOFError("request cut short")
        fields.append(data)
    return fields


def encode_fields(fields):
    out = [b"%d\n" % len(fields)]
    for field in fields:
        out.append(b"%d\n" % len(field))
        out.append(field)
    return b"".join(out)


def run_script(directory, script, arguments):
    """Runs `script` as __main__ in this (forked) process; returns status, output, errors."""
    import runpy

    captured = [tempfile.TemporaryFile(), tempfile.TemporaryFile()]
    for descriptor, into in zip((1, 2), captured):
        os.dup2(into.fileno(), descriptor)
    sys.stdout = open(1, "w", closefd=False)
    sys.stderr = open(2, "w", closefd=False)
    status = 0
    try:
        os.chdir(directory)
        sys.argv = [script] + arguments
        sys.path[0] = os.path.dirname(os.path.abspath(script))
        runpy.run_path(script, run_name="__main__")
    except SystemExit as end:
        if end.code is None:
            status = 0
        elif isinstance(end.code, int):
            status = end.code
        else:
            print(end.code, file=sys.stderr)
            status = 1
    except BaseException:  # a failing script is reported as the interpreter reports it
        traceback.print_exc()
        status = 1
    sys.stdout.flush()
    sys.stderr.flush()
    texts = []
    for into in captured:
        into.seek(0)
        texts.append(into.read())
    return status, texts[0], texts[1]


def serve(listener):
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # the forks are never waited for
    listener.settimeout(IDLE_SECONDS)
    while True:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            return
        connection.settimeout(None)
        # The reader holds the connection open until it is closed too; the client waits for
        # the end of the answer, which comes when the last copy of the connection closes.
        with connection.makefile("rb") as stream:
            try:
                fields = read_fields(stream)
            except (EOFError, ValueError, OSError):
                connection.close()
                continue
        if fields[:1] == [b"stop"]:
            connection.sendall(encode_fields([b"0", b"", b""]))
            connection.close()
            return
        if os.fork() == 0:
            listener.close()
            signal.signal(signal.SIGCHLD, signal.SIG_DFL)
            try:
                directory, script = (os.fsdecode(f) for f in fields[1:3])
                status, output, errors = run_script(directory, script, [os.fsdecode(f) for f in fields[3:]])
                connection.sendall(encode_fields([str(status).encode(), output, errors]))
            finally:
                os._exit(0)
        connection.close()


def start(path):
    # Single-threaded numerical libraries: threads do not survive a fork.
    for name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
        os.environ[name] = "1"
    try:
        import numpy  # noqa: F401
        import scipy.signal  # noqa: F401
    except ImportError:
        pass  # the scripts report what they miss, as they do without the server
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind(path)
        listener.listen(128)
    except OSError as error:  # a path too long for a socket, say: the tests start their own
        print("no warm interpreter: %s" % error, file=sys.stderr)
        return 0
    if os.fork() != 0:
        return 0  # listening already: a request that comes now waits in the queue
    os.setsid()
    # The test runner waits for the output streams of its tests to close.
    null = os.open(os.devnull, os.O_RDWR)
    for descriptor in (0, 1, 2):
        os.dup2(null, descriptor)
    bound = os.stat(path).st_ino
    try:
        serve(listener)
    finally:
        listener.close()
        try:
            if os.stat(path).st_ino == bound:  # not the socket of a server started since
                os.unlink(path)
        except OSError:
            pass
        os._exit(0)


def stop(path):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.connect(path)
            connection.sendall(encode_fields([b"stop"]))
            connection.recv(64)
    except OSError:
        pass  # no server, or one that has ended by itself
    return 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        return 2
    return start(argv[2]) if argv[1] == "start" else stop(argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
