# fish completion for ioctl-code. Device-type names come from the program being completed (its
# types command) on every use.

# Prints the command typed before the cursor, then how many fields follow it there. A dash
# before a digit is a negative number, which the program takes as a field.
function __ioctl_code_position
    set -l words (commandline -opc)
    set -e words[1]
    set -l command
    set -l fields 0
    set -l options_end
    for word in $words
        if test -z "$options_end"; and string match -qr -- '^-[^0-9]' $word
            test "$word" = --; and set options_end 1
        else if test -z "$command"
            set command $word
        else
            set fields (math $fields + 1)
        end
    end
    printf '%s\n' "$command" $fields
end

function __ioctl_code_needs_command
    test -z (__ioctl_code_position)[1]
end

function __ioctl_code_using
    set -l position (__ioctl_code_position)
    contains -- $position[1] $argv
end

function __ioctl_code_encode_field
    set -l position (__ioctl_code_position)
    test "$position[1]" = encode; and test $position[2] -eq $argv[1]
end

function __ioctl_code_device_names
    set -l program (string replace -r '^~/' "$HOME/" -- (commandline -opc)[1])
    $program types 2>/dev/null | while read -l -d \t number name names rest
        string match -q 'names=*' -- $names; or continue
        for device in $name (string split , -- (string replace names= '' -- $names))
            # "-" stands where a type has no name of that kind.
            test "$device" = - ; and continue
            printf '%s\tdevice type %s\n' $device $number
        end
    end
end

set -l commands decode encode find explain annotate types scan

complete -c ioctl-code -f
complete -c ioctl-code -n __ioctl_code_needs_command -s h -l help -d 'Print the usage and what each command does'
complete -c ioctl-code -n __ioctl_code_needs_command -l version -d 'Print the version'
complete -c ioctl-code -n __ioctl_code_needs_command -a decode -d 'Decode codes into their fields and names'
complete -c ioctl-code -n __ioctl_code_needs_command -a encode -d 'Build a code from its fields as CTL_CODE does'
complete -c ioctl-code -n __ioctl_code_needs_command -a find -d 'List the known codes with a name that a pattern matches'
complete -c ioctl-code -n __ioctl_code_needs_command -a explain -d 'Draw the bits of codes and name their fields'
complete -c ioctl-code -n __ioctl_code_needs_command -a annotate -d 'Annotate the codes in text'
complete -c ioctl-code -n __ioctl_code_needs_command -a types -d 'List the device types and their names'
complete -c ioctl-code -n __ioctl_code_needs_command -a scan -d 'Find the codes that binaries use'

complete -c ioctl-code -n "__ioctl_code_using $commands" -l json -d 'Print one JSON object a line'
complete -c ioctl-code -n "__ioctl_code_using $commands" -s h -l help -d 'Print the usage and what each command does'
complete -c ioctl-code -n '__ioctl_code_using annotate' -l list -d 'List the codes found'
complete -c ioctl-code -n '__ioctl_code_using annotate scan' -F

complete -c ioctl-code -n '__ioctl_code_encode_field 0' -a '(__ioctl_code_device_names)'
complete -c ioctl-code -n '__ioctl_code_encode_field 2' -a '
    METHOD_BUFFERED\t0 METHOD_IN_DIRECT\t1 METHOD_OUT_DIRECT\t2 METHOD_NEITHER\t3
    METHOD_DIRECT_TO_HARDWARE\t1 METHOD_DIRECT_FROM_HARDWARE\t2'
complete -c ioctl-code -n '__ioctl_code_encode_field 3' -a '
    FILE_ANY_ACCESS\t0 FILE_SPECIAL_ACCESS\t0 FILE_READ_ACCESS\t1 FILE_WRITE_ACCESS\t2
    FILE_READ_DATA\t1 FILE_WRITE_DATA\t2'
