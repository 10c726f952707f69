"""What the checks that run one command of ioctl-code from outside share: running it with its
arguments, and gathering what failed to say at the end."""
import os
import subprocess
import sys


class CommandCheck:
    def __init__(self, command, name):
        self.command = command  # the emulator's words, if any, then ioctl-code
        self.name = name
        self.failures = []

    def run(self, *arguments, jobs=None, cwd=None):
        """The command's status, standard output and standard error, with IOCTL_CODE_JOBS set to
        jobs when given."""
        environment = dict(os.environ)
        if jobs is not None:
            environment["IOCTL_CODE_JOBS"] = str(jobs)
        result = subprocess.run([*self.command, self.name, *arguments], capture_output=True, env=environment,
                                cwd=cwd, timeout=120, check=False)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)

    def finish(self, success=None):
        """Says each failure on standard error and exits 1, or says success and exits 0."""
        for failure in self.failures:
            print(f"check_{self.name}: {failure}", file=sys.stderr)
        if self.failures:
            sys.exit(1)
        if success:
            print(success)
        sys.exit(0)
