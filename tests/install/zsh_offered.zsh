# Prints what zsh's completion offers for a command line, one word a line: an interactive
# zsh in a pseudo-terminal with FOLDER first in fpath, the line typed and Tab pressed, each
# word handed to compadd noted on the way. Tab completes and then prints a marker itself, so
# that no typed-ahead input cuts the completion short.
# Usage: zsh -f zsh_offered.zsh FOLDER LINE
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PROMPT= ; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell 'compadd () { builtin compadd -O offered "$@"; print -l -- "<<${^offered[@]}>>"; builtin compadd "$@" }'
zpty -w shell "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no"
zpty -w shell "complete-then-mark() { zle complete-word; print -- '--'end'--' }"
zpty -w shell "zle -N complete-then-mark; bindkey '^I' complete-then-mark"
zpty -w shell "$2"$'\t'
local out line
while zpty -r shell line; do
  out+=$line
  [[ $line == *--end--* ]] && break
done
zpty -d shell
print -r -- "$out" | grep -ao '<<[^>]*>>' | sed 's/^<<//; s/>>$//' | grep -v '^\$' | sort -u
