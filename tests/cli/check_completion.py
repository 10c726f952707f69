#!/usr/bin/env python3
"""Installs the shell completions into a fresh prefix, as `cmake --install` does for a user,
lets each shell find them there as it finds installed ones, and asks for completions as a
user pressing Tab does:
- bash: bash-completion's loader and the compspec's function, with COMP_WORDS and COMP_CWORD
  set as readline sets them, retried when the loader returns 124, as bash does;
- zsh: compinit, then the line typed with a Tab into an interactive zsh in a zpty, whose Tab
  runs the completion system through a widget; compadd prints every match it adds;
- fish: `complete -C LINE`.
The commands and options a shell must offer are the program's own, from its --commands (a
program typed that is not there gets nothing, without a message); the device names come from
a stand-in `ioctl-code` that the test writes, typed by its path while a decoy of the same
name is first on PATH (fish loads a completion only for a command on PATH), so the script
must run the program typed. The stand-in passes on the program's
--commands with a command and an option more, which a script with a list of its own misses.
Usage: check_completion.py CMAKE BUILD-FOLDER PROGRAM"""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

BashCompletion = Path("/usr/share/bash-completion/bash_completion")  # Debian's bash-completion

Methods = {"METHOD_BUFFERED", "METHOD_IN_DIRECT", "METHOD_OUT_DIRECT", "METHOD_NEITHER",
           "METHOD_DIRECT_TO_HARDWARE", "METHOD_DIRECT_FROM_HARDWARE"}
Accesses = {"FILE_ANY_ACCESS", "FILE_SPECIAL_ACCESS", "FILE_READ_ACCESS", "FILE_WRITE_ACCESS",
            "FILE_READ_DATA", "FILE_WRITE_DATA"}
StandInDevices = {"DISK", "FILE_DEVICE_DISK", "IOCTL_DISK_BASE",
                  "MASS_STORAGE", "FILE_DEVICE_MASS_STORAGE", "IOCTL_STORAGE_BASE", "I3C", "MOUNTMGRCONTROLTYPE"}
Noise = "stand-in was called"
# A command and an option that only the stand-in has.
ExtraCommand, ExtraOption = "frobnicate", "--frob"

# Prints noise on standard error always, which the completion must not show.
StandIn = rf"""#!/bin/sh
echo "{Noise} with $*" >&2
if [ "$*" = --commands ]; then
    "$REAL_PROGRAM" --commands
    printf '{ExtraCommand}\t--json,{ExtraOption}\t[--json] [{ExtraOption}] THING\n{ExtraOption}\tFrobs.\n'
    exit
fi
[ "$#" -eq 1 ] && [ "$1" = types ] || exit 2
printf '0x7\tDISK\tnames=FILE_DEVICE_DISK,IOCTL_DISK_BASE\tlater=column\n'
printf '0x2D\tMASS_STORAGE\tnames=FILE_DEVICE_MASS_STORAGE,IOCTL_STORAGE_BASE\n'
printf '0x65\tI3C\tnames=-\theaders=-\n'
printf '0x6D\t-\tnames=MOUNTMGRCONTROLTYPE\theaders=ddk/mountmgr.h\n'
"""
Decoy = r"""#!/bin/sh
[ "$*" = --commands ] && printf 'decoy\t-\tNOTHING\n' && exit
printf '0x99\tDECOY\tnames=FILE_DEVICE_DECOY\n'
"""

BashDriver = r"""
source "$BASH_COMPLETION"
# The -F function of the compspec bash takes for command word $1: its own, its basename's,
# else the default one.
completion_function()
{
    local completion
    completion=$(complete -p -- "$1" 2>/dev/null || complete -p -- "${1##*/}" 2>/dev/null ||
        complete -p -D 2>/dev/null)
    [[ $completion =~ -F\ ([^ ]+) ]] && printf '%s\n' "${BASH_REMATCH[1]}"
}
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
COMP_TYPE=9
COMP_KEY=9
for attempt in 1 2; do
    function=$(completion_function "${COMP_WORDS[0]}")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    (($? == 124)) || break
done
printf '%s\n' "${COMPREPLY[@]}"
"""

ZshSetup = r"""
PS1='' RPS1=''
fpath=($COMPLETION_SITE $fpath)
autoload -Uz compinit && compinit -u -D
# A call that only asks compadd to filter words (-O, -A) or to say which match (-D) adds none.
compadd() {
  if (( ${@[(I)-[OAD]*]} )); then
    builtin compadd "$@"
    return
  fi
  local -a hits
  builtin compadd -O hits "$@"
  print -rl -- ${hits/#/'<hit>'}
  builtin compadd "$@"
}
capture-completion() {
  _main_complete
  print -r -- '<done>'
}
zle -C capture-completion complete-word capture-completion
bindkey '^I' capture-completion
"""
ZshDriver = r"""
zmodload zsh/zpty
zpty completer zsh -f -i
zpty -w completer "source ${(q)1}"
zpty -w -n completer "$2"$'\t'
zpty -r completer output '*<done>*'
print -r -- "$output"
zpty -d completer
"""


def CompleteInBash(line, env, work, scripts):
    run = RunShell(["bash", "--norc", "--noprofile", scripts / "driver.bash", *line.split(" ")], env, work)
    return set(run.stdout.split()), run.stderr


def CompleteInZsh(line, env, work, scripts):
    run = RunShell(["zsh", "-f", scripts / "driver.zsh", scripts / "setup.zsh", line], env, work)
    # What the completion lets through to standard error is on the terminal, in the output.
    shown = re.findall(rf"{Noise}[^\r\n]*", run.stdout)
    return set(re.findall(r"<hit>(\S+)", run.stdout)), run.stderr + "".join(shown)


def CompleteInFish(line, env, work, scripts):
    run = RunShell(["fish", "-c", "complete --do-complete=$argv[1]", line], env, work)
    return {row.split("\t")[0] for row in run.stdout.splitlines()}, run.stderr


def RunShell(command, env, work):
    return subprocess.run(command, env=env, cwd=work, capture_output=True, text=True, timeout=60)


def ProgramCompletions(program):
    """The program's commands, each with the options it takes, from its --commands, and the
    options it takes alone, from the last line of its usage. Fails if the commands of
    --commands are not those its usage names."""
    listing = subprocess.run([program, "--commands"], capture_output=True, text=True, check=True).stdout
    commands = {}
    for line in listing.splitlines():
        fields = line.split("\t")
        if not fields[0].startswith("-"):
            commands[fields[0]] = set(fields[1].split(",")) - {"-"}
    usage = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    named = set(re.findall(r"^(?:Usage:|\s+)\s*ioctl-code (\w+)", usage, re.M))
    if named != set(commands):
        sys.exit(f"check_completion: --commands lists {sorted(commands)}, the usage {sorted(named)}")
    alone = re.search(r"^\s+ioctl-code (-.*)$", usage, re.M).group(1)
    return commands, set(re.findall(r"-[-\w]+", alone))


def LinesToComplete(stand_in, program, commands, alone):
    """Each line as typed up to the cursor, and the candidates the shell must offer there."""
    missing = stand_in.parent.parent / "missing" / "ioctl-code"
    return [
        (f"{stand_in} ", set(commands) | {ExtraCommand}),
        (f"{stand_in} enc", {"encode"}),
        (f"{stand_in} {ExtraCommand} --", {"--json", ExtraOption, "--help"}),
        (f"{stand_in} {ExtraCommand} -- -", set()),
        (f"{stand_in} encode ", StandInDevices),
        (f"{stand_in} encode file_device_d", {"FILE_DEVICE_DISK"}),
        (f"{stand_in} encode DISK ", set()),
        (f"{stand_in} encode DISK 0x10 ", Methods),
        (f"{stand_in} encode DISK -1 ", Methods),
        (f"{stand_in} encode DISK 0x10 method_b", {"METHOD_BUFFERED"}),
        (f"{stand_in} encode DISK 0x10 METHOD_BUFFERED ", Accesses),
        (f"{stand_in} scan ", {"drivers", "trace.log"}),
        (f"{stand_in} annotate --list tr", {"trace.log"}),
        (f"{program} ", set(commands)),
        (f"{program} ex", {"explain"}),
        (f"{program} -", alone),
        (f"{missing} ", set()),
        (f"{missing} encode ", set()),
    ] + [(f"{program} {command} --", options | {"--help"}) for command, options in sorted(commands.items())]


def CheckCompletions():
    cmake, build, program = sys.argv[1:]
    failures = []
    commands, alone = ProgramCompletions(program)
    with tempfile.TemporaryDirectory() as temp:
        temp = Path(temp)
        prefix = temp / "prefix"
        subprocess.run([cmake, "--install", build, "--prefix", prefix, "--component", "completions"],
                       check=True, capture_output=True)
        for folder, name, text in [("stand-in", "ioctl-code", StandIn), ("decoy", "ioctl-code", Decoy),
                                   ("scripts", "driver.bash", BashDriver), ("scripts", "driver.zsh", ZshDriver),
                                   ("scripts", "setup.zsh", ZshSetup)]:
            path = temp / folder / name
            path.parent.mkdir(exist_ok=True)
            path.write_text(text)
            path.chmod(0o755)
        for folder in ["work/drivers", "home", "config", "data", "cache"]:
            (temp / folder).mkdir(parents=True)
        (temp / "work" / "trace.log").write_text("")
        env = {
            "PATH": f"{temp / 'decoy'}{os.pathsep}{os.environ['PATH']}",
            "HOME": str(temp / "home"),
            "XDG_CONFIG_HOME": str(temp / "config"),
            "XDG_DATA_HOME": str(temp / "data"),
            "XDG_CACHE_HOME": str(temp / "cache"),
            "XDG_DATA_DIRS": f"{prefix / 'share'}:/usr/local/share:/usr/share",
            "BASH_COMPLETION": str(BashCompletion),
            "COMPLETION_SITE": str(prefix / "share" / "zsh" / "site-functions"),
            "TERM": "dumb",
            "LC_ALL": "C.UTF-8",
            "REAL_PROGRAM": program,
        }
        lines = LinesToComplete(temp / "stand-in" / "ioctl-code", program, commands, alone)
        shells = [("bash", CompleteInBash), ("zsh", CompleteInZsh), ("fish", CompleteInFish)]
        for shell, complete in shells:
            for line, wanted in lines:
                offered, errors = complete(line, env, temp / "work", temp / "scripts")
                offered = {word.rstrip("/") for word in offered}
                shown = line.replace(str(temp), "TMP")
                if offered != wanted:
                    failures.append(f"{shell}: {shown!r} offers {sorted(offered)}, not {sorted(wanted)}")
                if errors:
                    failures.append(f"{shell}: {shown!r} shows errors: {errors.strip()}")

    for failure in failures:
        print(f"check_completion: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"bash, zsh and fish complete {len(lines)} lines as they should from the installed scripts")


CheckCompletions()
