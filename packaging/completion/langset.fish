# fish completion for langset: the same lists as the bash completion.

function __langset_ports
    printf '%s\n' LPT1 LPT2 COM1 COM2 COM3 COM4 COM5 COM6
    langset ports 2>/dev/null | awk '$1 ~ /^\// {print $1}'
end

set -l subcommands language set print status ports decode emulate discover
set -l sending "__fish_seen_subcommand_from language set print status"
complete -c langset -f
complete -c langset -n "not __fish_seen_subcommand_from $subcommands" -a "$subcommands"
complete -c langset -n "not __fish_seen_subcommand_from $subcommands" -l help -l version
complete -c langset -n "__fish_seen_subcommand_from language; and not __fish_seen_subcommand_from gb18030 big5" -a "gb18030 big5"
complete -c langset -n "__fish_seen_subcommand_from set; and not __fish_seen_subcommand_from short-tear bias-zero tear-interval receipt-length mark-width print-start cut-position" -a "short-tear bias-zero tear-interval receipt-length mark-width print-start cut-position"
complete -c langset -n "__fish_seen_subcommand_from short-tear bias-zero" -a "on off"
complete -c langset -n "__fish_seen_subcommand_from tear-interval" -a "0.5s 1s 1.5s 2s 2.5s 3s"
complete -c langset -n "__fish_seen_subcommand_from print; and not __fish_seen_subcommand_from test cut sample user-char" -a "test cut sample user-char"
complete -c langset -n "$sending" -l port -x -a "(__langset_ports)"
complete -c langset -n "$sending" -l baud -x -a "Custom 110 300 600 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 256000"
complete -c langset -n "$sending" -l flow -x -a "rtscts none"
complete -c langset -n "__fish_seen_subcommand_from language" -l confirm
complete -c langset -n "__fish_seen_subcommand_from language" -l check
complete -c langset -n "$sending" -l ip -x
complete -c langset -n "$sending" -l ip-file -r -F
complete -c langset -n "$sending" -l failed-to -r -F
complete -c langset -n "$sending" -l jobs -x
complete -c langset -n "$sending" -l timeout -x
complete -c langset -n "$sending" -l retry -x
complete -c langset -n "$sending" -l dry-run
complete -c langset -n "$sending" -l json
complete -c langset -n "__fish_seen_subcommand_from ports" -l json
complete -c langset -n "__fish_seen_subcommand_from decode" -F
complete -c langset -n "__fish_seen_subcommand_from emulate" -l tcp -x
complete -c langset -n "__fish_seen_subcommand_from emulate" -l idle -x
complete -c langset -n "__fish_seen_subcommand_from emulate" -l pty
complete -c langset -n "__fish_seen_subcommand_from emulate" -l count -x
complete -c langset -n "__fish_seen_subcommand_from emulate" -l status -x -a "online offline paper-out cover-open"
complete -c langset -n "__fish_seen_subcommand_from discover" -l port -x
complete -c langset -n "__fish_seen_subcommand_from discover" -l json
complete -c langset -n "__fish_seen_subcommand_from discover" -s o -l output -r -F
