# Bash completion for tqb710-sim: its options, and the names of catalogue scenarios and
# campaigns. Both are asked of the program being completed (--help, --list-scenarios), so
# they follow whichever build or install it is.

# The options, from the program's --help.
_tqb710_sim_options()
{
    "$1" --help 2>/dev/null | sed -nE 's/^  (-[a-z],)?(--[a-z][a-z-]*).*/\2/p'
}

# The names in the catalogue's folder $2 (scenarios or campaigns); --list-scenarios' first
# line names the scenarios' folder, and the campaigns lie beside it.
_tqb710_sim_names()
{
    local folder file
    folder=$("$1" --list-scenarios 2>/dev/null | sed -n '1s/^scenarios in \(.*\):$/\1/p')
    [[ -n $folder ]] || return 0
    [[ $2 == campaigns ]] && folder=${folder%/*}/campaigns
    for file in "$folder"/*.json; do
        [[ -f $file ]] || continue
        file=${file##*/}
        printf '%s\n' "${file%.json}"
    done
}

_tqb710_sim_reply()
{
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "$@")
}

_tqb710_sim()
{
    local program=${COMP_WORDS[0]} current=${COMP_WORDS[COMP_CWORD]} previous=
    ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $previous in
        --name | --run | --step | --stall-s | --gdb | --jobs | --shard)
            return 0 ;;
        --out | --merge | --resume | --list-scenarios)
            compopt -o filenames 2>/dev/null
            _tqb710_sim_reply -d -- "$current"
            return 0 ;;
        --json | --transcript | --junit | --vcd | --html | --trace-events | --image)
            compopt -o filenames 2>/dev/null
            _tqb710_sim_reply -f -- "$current"
            return 0 ;;
        --campaign)
            compopt -o filenames 2>/dev/null
            _tqb710_sim_reply -W "$(_tqb710_sim_names "$program" campaigns)" -- "$current"
            _tqb710_sim_reply -f -- "$current"
            return 0 ;;
    esac
    if [[ $current == -* ]]; then
        _tqb710_sim_reply -W "$(_tqb710_sim_options "$program")" -- "$current"
        return 0
    fi
    # The scenario, named or as a file: after --scenario, or as the one argument.
    compopt -o filenames 2>/dev/null
    _tqb710_sim_reply -W "$(_tqb710_sim_names "$program" scenarios)" -- "$current"
    _tqb710_sim_reply -f -- "$current"
}

complete -F _tqb710_sim tqb710-sim
