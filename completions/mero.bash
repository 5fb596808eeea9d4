# bash completion for mero: its options, a file after --passphrase-file
# and --passkey-file, a descriptor number after the -fd options, input files
# once -e or -d is given, and nothing after --help or --version.

_mero_options='-e --encode -d --decode --passphrase-fd --passkey-fd
  --passphrase-file --passkey-file -h --help -V --version'

# The long option that the word $1 names, whole or by a prefix of one only.
_mero_long_option() {
  local option found=
  for option in $_mero_options; do
    [[ $option == --* && $option == "$1"* ]] || continue
    [[ $option == "$1" ]] && { echo "$option"; return; }
    [[ -n $found ]] && return
    found=$option
  done
  echo "$found"
}

_mero() {
  local cur=${COMP_WORDS[COMP_CWORD]} option= joined=
  local i word filter= operands=
  COMPREPLY=()
  # bash splits "--passkey-file=name" at the "=", unless "=" was taken out of
  # COMP_WORDBREAKS: then the option is the front of the word itself.
  if [[ $cur == --?*=* ]]; then
    option=${cur%%=*}
    cur=${cur#*=}
    joined=$option=
  elif [[ $cur == = ]]; then
    option=${COMP_WORDS[COMP_CWORD-1]}
    cur=
  elif ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD-1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD-2]}
  elif ((COMP_CWORD > 0)); then
    option=${COMP_WORDS[COMP_CWORD-1]}
  fi
  [[ $option == --?* ]] && option=$(_mero_long_option "$option")

  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == -- ]] && { operands=1; break; }
    case $word in
      --?*) word=$(_mero_long_option "${word%%=*}") ;;
      -?*) [[ $word == *[hV]* ]] && return 0
           [[ $word == *[ed]* ]] && filter=1
           continue ;;
    esac
    case $word in
      --help | --version) return 0 ;;
      --encode | --decode) filter=1 ;;
    esac
  done

  [[ -n $operands ]] && option=
  case $option in
    --passphrase-file | --passkey-file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -P "$joined" -f -- "$cur")
      return 0 ;;
    --passphrase-fd | --passkey-fd)
      mapfile -t COMPREPLY < <(compgen -P "$joined" -W '0 1 2 3 4 5 6 7 8 9' -- "$cur")
      return 0 ;;
  esac
  if [[ -n $operands ]]; then
    # After "--" every word is an input file, and only the filter takes one.
    [[ -z $filter ]] && return 0
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == -* || -z $filter ]]; then
    # Without -e or -d mero takes no file: only options are offered.
    mapfile -t COMPREPLY < <(compgen -W "$_mero_options" -- "$cur")
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  return 0
}
complete -F _mero mero
