# bash completion for mkbook: its options, the styles of --style, and file
# names for --output and the text file. It needs nothing of the
# bash-completion package, which loads it from its completions folder.

_mkbook()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before= options=yes i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --style=bo: where '=' breaks words (bash's default) these are the words
    # --style, = and bo; where it does not, one word, whose replies keep --style=.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*} before=${cur%%=*}= cur=${cur#*=}
    fi
    COMPREPLY=()

    case $prev in
        -s | --style)
            mapfile -t COMPREPLY < <(compgen -P "$before" -W 'book lyrical' -- "$cur")
            return
            ;;
        -o | --output)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -P "$before" -f -- "$cur")
            return
            ;;
        -t | --title | -i | --intro)
            return
            ;;
    esac

    # Options until a word --; the text file's name after it, or as any other word.
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && options=
    done
    if [[ $options && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--title --intro --style --output --split --prose --ascii
            --check --verbose --help --version -t -i -s -o -v -h -V' -- "$cur")
        return
    fi
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _mkbook mkbook
