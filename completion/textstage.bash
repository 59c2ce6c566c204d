# bash completion for scriptrt, studymenu and diskintro.
# Installed as share/bash-completion/completions/{scriptrt,studymenu,diskintro}, where
# bash-completion loads it the first time one of them is completed; or source it.
#
# The options come from the program's own --help, so they are always the ones it takes.
# Their values: file names for --dump (any name: .png, .html or a text dump), recordings
# (*.cast, *.gif) for --record, folders and PDFs for --screens, any name for --program's
# OUT, folders for --drive and --with, the listed choices for --colors, --charset and
# --mouse; the script FILE of scriptrt (*.script or a DOS program file); and for --from
# the labels of the script already on the command line.

# _textstage_options PROGRAM: "OPTION PLACEHOLDER" lines from PROGRAM --help (the
# placeholder empty for an option without a value).
_textstage_options() {
  "$1" --help 2>/dev/null |
    sed -nE 's/^  (--[a-z][a-z-]*)( ([^ ]+))?( {2,}.*)?$/\1 \3/p'
}

# _textstage_labels PROGRAM FILE: the label names of the script in FILE.
_textstage_labels() {
  "$1" --extract "$2" 2>/dev/null | sed -nE 's/^:([^ ]+).*/\1/p'
}

# _textstage_files KIND WORD: names for WORD in COMPREPLY: folders, and the files of KIND
# (any, dir, recording, screens, script).
_textstage_files() {
  local kind=$1 cur=$2 line
  COMPREPLY=()
  compopt -o filenames 2>/dev/null
  while IFS= read -r line; do
    [ -n "$line" ] && COMPREPLY+=("$line")
  done < <(
    case $kind in
      any) compgen -f -- "$cur" ;;
      dir) compgen -d -- "$cur" ;;
      recording)
        compgen -d -- "$cur"
        compgen -f -X '!*.cast' -- "$cur"
        compgen -f -X '!*.gif' -- "$cur"
        ;;
      screens)
        compgen -d -- "$cur"
        compgen -f -X '!*.pdf' -- "$cur"
        ;;
      script)
        compgen -d -- "$cur"
        compgen -f -X '!*.script' -- "$cur"
        compgen -f -X '!*.[eE][xX][eE]' -- "$cur"
        ;;
    esac | sort -u
  )
}

_textstage() {
  # With the cursor on the blanks before a word, bash gives that word as the current one:
  # the current word is then an empty one at the cursor.
  local -a words=("${COMP_WORDS[@]}")
  local cword=$COMP_CWORD
  local before=${COMP_LINE:0:COMP_POINT}
  if [[ $before == *[[:blank:]] ]] && [ -n "${words[cword]}" ]; then
    words=("${words[@]:0:cword}" "" "${words[@]:cword}")
  fi
  local cur=${words[cword]} program=${words[0]}
  program=${program/#\~/$HOME}
  local -A value_of=()
  local option placeholder
  while read -r option placeholder; do
    value_of[$option]=$placeholder
  done < <(_textstage_options "$program")
  [ ${#value_of[@]} -gt 0 ] || return 0
  local runner=""
  [ -n "${value_of[--check]+set}" ] && runner=yes

  # Through the words: the option whose value the current word is (a value follows its
  # option as the next word or after "=", which bash makes a word of its own), the script
  # FILE (the first word that is neither an option nor a value, wherever the cursor is),
  # and where the options end (at FILE, or at "--").
  local i word expect="" cur_option="" file="" end=""
  for ((i = 1; i < ${#words[@]}; i++)); do
    word=${words[i]}
    if [ -n "$expect" ]; then
      if [ "$word" = "=" ]; then
        [ "$i" -eq "$cword" ] && { cur_option=$expect; cur=""; }
        continue
      fi
      [ "$i" -eq "$cword" ] && cur_option=$expect
      expect=""
      continue
    fi
    [ "$i" -eq "$cword" ] && continue
    if [ -z "$end" ]; then
      if [ "$word" = "--" ]; then
        end=$i
        continue
      fi
      if [ -n "${value_of[$word]+set}" ]; then
        [ -n "${value_of[$word]}" ] && expect=$word
        continue
      fi
      end=$i
    fi
    if [ -z "$file" ]; then
      if [ "$i" -eq "$end" ] || { [ "${words[end]}" = "--" ] && [ "$i" -eq $((end + 1)) ]; }; then
        file=$word
      fi
    fi
  done

  # "--opt=value" as one word, where "=" does not break words.
  local prefix=""
  if [ -z "$cur_option" ] && [[ $cur == --*=* ]] && [ -n "${value_of[${cur%%=*}]}" ] &&
    { [ -z "$end" ] || [ "$end" -gt "$cword" ]; }; then
    cur_option=${cur%%=*}
    prefix=$cur_option=
    cur=${cur#*=}
  fi

  COMPREPLY=()
  if [ -n "$cur_option" ]; then
    placeholder=${value_of[$cur_option]}
    case $placeholder in
      FILE.cast*) _textstage_files recording "$cur" ;;
      DIR\|*) _textstage_files screens "$cur" ;;
      *'|'*) mapfile -t COMPREPLY < <(compgen -W "${placeholder//|/ }" -- "$cur") ;;
      DIR) _textstage_files dir "$cur" ;;
      FILE* | OUT) _textstage_files any "$cur" ;;
      LABEL)
        file=${file/#\~/$HOME}
        if [ -n "$file" ] && [ -f "$file" ]; then
          mapfile -t COMPREPLY < <(compgen -W "$(_textstage_labels "$program" "$file")" -- "$cur")
        fi
        ;;
    esac
    [ -z "$prefix" ] || COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
  fi
  if [ -z "$end" ] || [ "$end" -gt "$cword" ]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "${!value_of[*]}" -- "$cur")
    elif [ -n "$runner" ]; then
      _textstage_files script "$cur"
    fi
    return 0
  fi
  # After "--" comes scriptrt's FILE; after FILE, the script's own words.
  [ -n "$runner" ] || return 0
  if [ "${words[end]}" = "--" ] && [ "$cword" -eq $((end + 1)) ]; then
    _textstage_files script "$cur"
  else
    _textstage_files any "$cur"
  fi
}

complete -F _textstage scriptrt studymenu diskintro
