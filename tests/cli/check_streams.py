#!/usr/bin/env python3
"""Runs the real ioctl-code (the command line given, an emulator first if any) on the
standard streams where command-line tools lose data: a full output, a closed one, a pipe
whose reader goes away, non-blocking pipes, unreadable input, input far larger than a read
and input that arrives in pieces. Usage: check_streams.py [EMULATOR...] IOCTL-CODE"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

COMMAND = sys.argv[1:]
NATIVE = not COMMAND[-1].endswith(".exe")
WRITE_ERROR = b"ioctl-code: write error on standard output: "
READ_ERROR = b"ioctl-code: read error on standard input: "
IO_FAILED = 3


def code_number(i):
    return i * 2654435761 % 2**32  # spread over every field


def codes_text(count):
    return "".join(f"{code_number(i):X}\n" for i in range(count)).encode()


def code_column(output):
    return [line.split(b"\t", 1)[0] for line in output.splitlines()]


class Streams(unittest.TestCase):
    def run_with(self, arguments, stdin=b"", **streams):
        return subprocess.run(COMMAND + arguments, input=stdin, capture_output="stdout" not in streams,
                              stderr=subprocess.PIPE if "stdout" in streams else None, timeout=120, **streams)

    def assert_codes_in_order(self, output, count):
        """Every code of codes_text(count) decoded, in order; names the first line that is not."""
        codes = code_column(output)
        expected = [f"0x{code_number(i):08X}".encode() for i in range(count)]
        for i, (got, want) in enumerate(zip(codes, expected)):
            if got != want:
                self.fail(f"line {i + 1} is {got!r}, not {want!r}")
        self.assertEqual(len(codes), count, "lines decoded")

    def assert_one_message(self, errors, prefix, native_reason):
        self.assertEqual(errors.count(b"\n"), 1, errors)
        self.assertTrue(errors.startswith(prefix), errors)
        reason = errors[len(prefix):].strip()
        self.assertEqual(reason, native_reason) if NATIVE else self.assertTrue(reason, errors)

    def test_a_failed_output_is_reported_once_with_its_reason(self):
        runs = [(["decode", "1"], b""), (["encode", "1", "2", "3", "3"], b""), (["--help"], b""),
                (["--version"], b""), (["decode"], codes_text(100_000))]
        outputs = [("/dev/full", {}, b"No space left on device"),
                   ("closed", {"preexec_fn": lambda: os.close(1)}, b"Bad file descriptor")]
        for arguments, stdin in runs:
            for name, closing, reason in outputs:
                with self.subTest(arguments=arguments, output=name), open("/dev/full", "wb") as full:
                    run = self.run_with(arguments, stdin, stdout=full, **closing)
                    self.assertEqual(run.returncode, IO_FAILED)
                    self.assert_one_message(run.stderr, WRITE_ERROR, reason)

    def test_a_reader_that_goes_away_stops_the_program(self):
        # SIGPIPE ignored, as under many service managers (and Windows has none): the write fails.
        for ignored in (True, False):
            with self.subTest(sigpipe_ignored=ignored):
                with tempfile.TemporaryFile() as errors, subprocess.Popen(
                        COMMAND + ["decode"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                        restore_signals=not ignored) as program:
                    feeder = threading.Thread(target=feed_forever, args=(program.stdin,))
                    feeder.start()
                    self.assertTrue(program.stdout.readline().startswith(b"0x00000001\t"))
                    program.stdout.close()
                    try:
                        status = program.wait(timeout=60)
                    finally:
                        program.kill()
                        feeder.join()
                    errors.seek(0)
                    errors = errors.read()
                if ignored or not NATIVE:
                    self.assertEqual(status, IO_FAILED, errors)
                    self.assert_one_message(errors, WRITE_ERROR, b"Broken pipe")
                else:
                    self.assertEqual(status, -signal.SIGPIPE, errors)

    def test_a_full_non_blocking_output_is_waited_on(self):
        count = 1_000_000 if NATIVE else 200_000
        with tempfile.TemporaryFile() as stdin:
            stdin.write(codes_text(count))
            stdin.seek(0)
            read_end, write_end = os.pipe()
            os.set_blocking(write_end, False)
            with subprocess.Popen(COMMAND + ["decode"], stdin=stdin, stdout=write_end, stderr=subprocess.PIPE) as program:
                os.close(write_end)
                output = bytearray()
                with os.fdopen(read_end, "rb", buffering=0) as reader:
                    while chunk := reader.read(16384):
                        output += chunk
                        time.sleep(0.0002)  # slower than the program writes
                self.assertEqual(program.wait(timeout=120), 0, program.stderr.read())
        self.assert_codes_in_order(output, count)

    def test_an_unreadable_input_is_reported_after_what_came_before(self):
        inputs = [("a folder", lambda: os.open(tempfile.gettempdir(), os.O_RDONLY), b"Is a directory"),
                  ("closed", lambda: None, b"Bad file descriptor")]
        for name, opened, reason in inputs:
            with self.subTest(input=name):
                fd = opened()
                run = subprocess.run(COMMAND + ["decode", "1", "-", "2"], stdin=fd, capture_output=True, timeout=60,
                                     preexec_fn=None if fd is not None else lambda: os.close(0))
                if fd is not None:
                    os.close(fd)
                self.assertEqual(run.returncode, IO_FAILED)
                self.assertEqual(code_column(run.stdout), [b"0x00000001"])
                self.assert_one_message(run.stderr, READ_ERROR, reason)

    def test_a_non_blocking_input_fed_in_pieces_is_waited_on(self):
        pieces = [b"2D1", b"400\n0x", b"7\n 9", b"0073h\r\n", b"FFFF", b"FFFF\n", b"1"]
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        program = subprocess.Popen(COMMAND + ["decode"], stdin=read_end, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        os.close(read_end)
        for piece in pieces:
            os.write(write_end, piece)
            time.sleep(0.05)
        os.close(write_end)
        output, errors = program.communicate(timeout=60)
        self.assertEqual(program.returncode, 0, errors)
        self.assertEqual(code_column(output),
                         [b"0x002D1400", b"0x00000007", b"0x00090073", b"0xFFFFFFFF", b"0x00000001"])

    def test_an_input_far_larger_than_a_read_is_decoded_whole_and_in_order(self):
        count = 300_000  # about 2.5 MiB, against reads of 64 KiB
        run = self.run_with(["decode"], codes_text(count))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_codes_in_order(run.stdout, count)

    def test_output_and_messages_to_one_file_keep_their_order(self):
        stdin = b"".join(b"%X\nzz%d\n" % (i, i) for i in range(1, 2001))
        run = subprocess.run(COMMAND + ["decode"], input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=60)
        self.assertEqual(run.returncode, 1)
        lines = run.stdout.splitlines()
        self.assertEqual(len(lines), 4000)
        for i in range(1, 2001):
            self.assertTrue(lines[2 * i - 2].startswith(b"0x%08X\t" % i), lines[2 * i - 2])
            self.assertTrue(lines[2 * i - 1].startswith(b'ioctl-code: line %d: "zz%d"' % (2 * i, i)),
                            lines[2 * i - 1])


def feed_forever(pipe):
    try:
        while True:
            pipe.write(b"1\n" * 4096)
    except (BrokenPipeError, ValueError):
        pass
    finally:
        try:
            pipe.close()
        except BrokenPipeError:
            pass


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
