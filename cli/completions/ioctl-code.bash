# bash completion for ioctl-code, on bash-completion's helpers.
# The commands, their options and the device-type names come from the program being completed
# (its --commands and its types command) on every use.

_ioctl_code_device_names()
{
    local number name names rest
    while IFS=$'\t' read -r number name names rest; do
        [[ $names == names=* ]] || continue
        names=${names#names=}
        # "-" stands where a type has no name of that kind.
        for name in "$name" ${names//,/ }; do
            [[ $name == - ]] || printf '%s\n' "$name"
        done
    done < <("$1" types 2>/dev/null)
}

# The names are upper case and the program takes any case, so what was typed matches in any case.
_ioctl_code_names()
{
    local name typed=${cur^^}
    COMPREPLY=()
    for name; do
        [[ $name == "$typed"* ]] && COMPREPLY+=("$name")
    done
}

_ioctl_code()
{
    local cur prev words cword
    _init_completion || return

    # A dash before a digit is a negative number, which the program takes as a field.
    local i word command='' options_end='' fields=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $options_end && $word == -?* && $word != -[0-9]* ]]; then
            [[ $word == -- ]] && options_end=1
        elif [[ -z $command ]]; then
            command=$word
        else
            ((fields++))
        fi
    done

    local program=${words[0]}
    [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}
    # A line of --commands that begins with a dash is an option's; a command's has its options
    # joined by commas, "-" for none.
    local name options rest commands='' known='' command_options=''
    while IFS=$'\t' read -r name options rest; do
        [[ $name == -* ]] && continue
        commands+=" $name"
        if [[ $name == "$command" ]]; then
            known=1
            [[ $options == - ]] || command_options=${options//,/ }
        fi
    done < <("$program" --commands 2>/dev/null)

    if [[ -z $command ]]; then
        if [[ -z $options_end && $cur == -* ]]; then
            COMPREPLY=($(compgen -W '-h --help --version --commands' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    [[ $known ]] || return
    if [[ -z $options_end && $cur == -* && $cur != -[0-9]* ]]; then
        COMPREPLY=($(compgen -W "$command_options -h --help" -- "$cur"))
        return
    fi

    case $command in
        encode)
            case $fields in
                0)
                    _ioctl_code_names $(_ioctl_code_device_names "$program")
                    ;;
                2)
                    _ioctl_code_names METHOD_BUFFERED METHOD_IN_DIRECT METHOD_OUT_DIRECT \
                        METHOD_NEITHER METHOD_DIRECT_TO_HARDWARE METHOD_DIRECT_FROM_HARDWARE
                    ;;
                3)
                    _ioctl_code_names FILE_ANY_ACCESS FILE_SPECIAL_ACCESS FILE_READ_ACCESS \
                        FILE_WRITE_ACCESS FILE_READ_DATA FILE_WRITE_DATA
                    ;;
            esac
            ;;
        annotate | scan | surface) _filedir ;;
    esac
} &&
    complete -F _ioctl_code ioctl-code
