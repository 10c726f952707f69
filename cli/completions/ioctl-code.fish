# fish completion for ioctl-code. The commands, their options and the device-type names come
# from the program being completed (its --commands and its types command) on every use.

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

# The program typed, if it is one: fish itself reports a command that is not, whatever its
# standard error.
function __ioctl_code_program
    set -l program (string replace -r '^~/' "$HOME/" -- (commandline -opc)[1])
    command -q -- $program; and printf '%s\n' $program
end

# The program's --commands: a line that begins with a dash is an option's, with what it does;
# a command's has its options joined by commas ("-" for none) and its synopsis.
function __ioctl_code_listing
    set -l program (__ioctl_code_program); or return
    $program --commands 2>/dev/null
end

function __ioctl_code_needs_command
    test -z (__ioctl_code_position)[1]
end

function __ioctl_code_commands
    __ioctl_code_listing | while read -l -d \t name options synopsis
        string match -q -- '-*' $name; or printf '%s\t%s\n' $name $synopsis
    end
end

function __ioctl_code_using_known
    contains -- (__ioctl_code_position)[1] (__ioctl_code_commands | string replace -r '\t.*' '')
end

function __ioctl_code_using
    set -l position (__ioctl_code_position)
    contains -- $position[1] $argv
end

# The options of the command typed, each with what it does, where an option is being typed.
function __ioctl_code_options
    string match -qr -- '^-([^0-9]|$)' (commandline -ct); and not contains -- -- (commandline -opc); or return
    set -l command (__ioctl_code_position)[1]
    set -l listing (__ioctl_code_listing)
    set -l taken
    for line in $listing
        set -l fields (string split \t -- $line)
        test "$fields[1]" = "$command"; and set taken (string split , -- $fields[2])
    end
    for line in $listing
        set -l fields (string split \t -- $line)
        contains -- $fields[1] $taken; and printf '%s\t%s\n' $fields[1] $fields[2]
    end
end

function __ioctl_code_encode_field
    set -l position (__ioctl_code_position)
    test "$position[1]" = encode; and test $position[2] -eq $argv[1]
end

function __ioctl_code_device_names
    set -l program (__ioctl_code_program); or return
    $program types 2>/dev/null | while read -l -d \t number name names rest
        string match -q 'names=*' -- $names; or continue
        for device in $name (string split , -- (string replace names= '' -- $names))
            # "-" stands where a type has no name of that kind.
            test "$device" = - ; and continue
            printf '%s\tdevice type %s\n' $device $number
        end
    end
end

complete -c ioctl-code -f
complete -c ioctl-code -n __ioctl_code_needs_command -s h -l help -d 'Print the usage and what each command does'
complete -c ioctl-code -n __ioctl_code_needs_command -l version -d 'Print the version'
complete -c ioctl-code -n __ioctl_code_needs_command -l commands -d 'Print the commands and their options'
complete -c ioctl-code -n __ioctl_code_needs_command -a '(__ioctl_code_commands)'

complete -c ioctl-code -n __ioctl_code_using_known -a '(__ioctl_code_options)'
complete -c ioctl-code -n __ioctl_code_using_known -s h -l help -d 'Print the usage and what each command does'
complete -c ioctl-code -n '__ioctl_code_using annotate scan surface' -F

complete -c ioctl-code -n '__ioctl_code_encode_field 0' -a '(__ioctl_code_device_names)'
complete -c ioctl-code -n '__ioctl_code_encode_field 2' -a '
    METHOD_BUFFERED\t0 METHOD_IN_DIRECT\t1 METHOD_OUT_DIRECT\t2 METHOD_NEITHER\t3
    METHOD_DIRECT_TO_HARDWARE\t1 METHOD_DIRECT_FROM_HARDWARE\t2'
complete -c ioctl-code -n '__ioctl_code_encode_field 3' -a '
    FILE_ANY_ACCESS\t0 FILE_SPECIAL_ACCESS\t0 FILE_READ_ACCESS\t1 FILE_WRITE_ACCESS\t2
    FILE_READ_DATA\t1 FILE_WRITE_DATA\t2'
