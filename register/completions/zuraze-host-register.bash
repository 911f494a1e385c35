# bash completion for zuraze-host-register: its commands, its options, and the
# browsers that the command itself lists in its --help, so that they never
# fall behind the program's own table.

_zuraze_host_register_browsers()
{
    local line in_list=
    while IFS= read -r line; do
        case $line in
        Browsers:*) in_list=yes ;;
        "  "*) [ -n "$in_list" ] && printf '%s\n' $line ;;
        *) in_list= ;;
        esac
    done < <("$1" --help 2>/dev/null)
}

_zuraze_host_register()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="install uninstall status doctor manifest"
    local options="--host --name --chromium-id --firefox-id --editor --force --json -h --help --version"
    COMPREPLY=()
    case $prev in
    --host)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --editor)
        COMPREPLY=($(compgen -c -- "$cur"))
        return
        ;;
    --name | --chromium-id | --firefox-id) return ;;
    esac
    # The command is the first word that is neither an option nor its value.
    local i word command= after_value=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [ -n "$after_value" ]; then
            after_value=
        elif [ "$word" = -- ]; then
            break
        else
            case $word in
            --host | --name | --chromium-id | --firefox-id | --editor) after_value=yes ;;
            -*) ;;
            *)
                command=$word
                break
                ;;
            esac
        fi
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$(_zuraze_host_register_browsers "${COMP_WORDS[0]}")" -- "$cur"))
    fi
}
complete -F _zuraze_host_register zuraze-host-register
