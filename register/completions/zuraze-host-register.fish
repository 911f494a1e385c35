# fish completion for zuraze-host-register: its commands, its options, and the
# browsers that the command itself lists in its --help, so that they never
# fall behind the program's own table.

function __zuraze_host_register_browsers
    set -l command (commandline -opc)[1]
    set -l in_list
    for line in ($command --help 2>/dev/null)
        if string match -q 'Browsers:*' -- $line
            set in_list yes
        else if test -n "$in_list"; and string match -q '  *' -- $line
            string split -n ' ' -- $line
        else
            set in_list
        end
    end
end

function __zuraze_host_register_has_command
    set -l words (commandline -opc)
    set -e words[1]
    set -l after_value
    for word in $words
        if test -n "$after_value"
            set after_value
        else if contains -- $word --host --name --chromium-id --firefox-id --editor
            set after_value yes
        else if not string match -q -- '-*' $word
            return 0
        end
    end
    return 1
end

set -l command zuraze-host-register
complete -c $command -f
complete -c $command -n 'not __zuraze_host_register_has_command' -a 'install uninstall status doctor manifest'
complete -c $command -n __zuraze_host_register_has_command -a '(__zuraze_host_register_browsers)'
complete -c $command -l host -r -F -d 'the host to register'
complete -c $command -l name -x -d "the manifest's name"
complete -c $command -l chromium-id -x -d 'an extension allowed in the Chromium family'
complete -c $command -l firefox-id -x -d 'an extension allowed in the Firefox family'
complete -c $command -l force -d "install: also replace another's manifest or wrapper"
complete -c $command -l json -d 'doctor: print the checks as one JSON document'
complete -c $command -l editor -x -a '(__fish_complete_command)' -d 'doctor: what the host runs for this editor'
complete -c $command -s h -l help -d 'show the help and exit'
complete -c $command -l version -d 'show the version and exit'
