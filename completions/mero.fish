# fish completion for mero: its options, a file after --passphrase-file and
# --passkey-file, a descriptor number after the -fd options, input files once
# -e or -d is given, and nothing after --help or --version.

function __mero_may_go_on
    not __fish_seen_argument -s h -l help -s V -l version
end

function __mero_takes_files
    __mero_may_go_on; and __fish_seen_argument -s e -l encode -s d -l decode
end

complete -c mero -f
complete -c mero -n __mero_takes_files -F
complete -c mero -n __mero_may_go_on -s e -l encode -d 'encode each line of the input'
complete -c mero -n __mero_may_go_on -s d -l decode -d 'decode each line of the input'
complete -c mero -n __mero_may_go_on -l passphrase-fd -x -a '0 1 2 3 4 5 6 7 8 9' -d 'read the passphrase from descriptor N'
complete -c mero -n __mero_may_go_on -l passkey-fd -x -a '0 1 2 3 4 5 6 7 8 9' -d 'read the passkey from descriptor N'
complete -c mero -n __mero_may_go_on -l passphrase-file -r -F -d 'read the passphrase from FILE'
complete -c mero -n __mero_may_go_on -l passkey-file -r -F -d 'read the passkey from FILE'
complete -c mero -n __mero_may_go_on -s h -l help -d 'show the usage text and exit'
complete -c mero -n __mero_may_go_on -s V -l version -d 'show the version and exit'
