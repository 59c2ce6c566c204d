" Vim syntax file
" Language:    textstage script source (*.script)
" The first character of a line decides its kind: a comment (\), a label (:), the end
" line (QU), or a command letter, most followed by a sub-letter and then numbers, texts,
" label names or file names. Expansion forms (%1, %°B%, %?@%, %NAME%) count everywhere
" but in comments; ~ is the percent sign of drawn text.

if exists('b:current_syntax')
  finish
endif
scriptencoding utf-8
let s:cpo_save = &cpo
set cpo&vim

syn case match

" Inside lines. A % that no form closes takes the rest of the line.
syn match textstageLonePercent "%.*$" contained
syn match textstageExpansion "%[^%]*%" contained
syn match textstageExpansion "%[0-9]" contained
syn match textstageExpansion "%°.%" contained
syn match textstageExpansion "%?.%" contained
syn match textstageExpansion "%%." contained
syn match textstageExpansion "%$" contained
syn match textstageTilde "\~" contained
" A number starts an argument, or follows an operator or ÷; an operator stands between
" operands (or first, for a relative argument). Digits and signs in a text are text.
syn match textstageNumber "\%([,÷αßΓπ*/+-]\|^[>N=AKg5`].\|^[42]\)\@<=[0-9]\+" contained
syn match textstageOperator "\%([0-9,≈]\|°.\|^[>N=AKg5`].\|^[42]\)\@<=[-+*/αßΓπ]\%([0-9°■⌡⌠²]\)\@=" contained
syn match textstageToken "[■⌡⌠²÷∙·√ⁿ≈]" contained
syn match textstageVariable "°." contained
" A quote opens a string where a text begins (after a comma and blanks) or right after
" another string; elsewhere it is a character of the text.
syn region textstageString start=+\%(,\s*\|["']\s*\)\@<="+ end=+"\|$+ oneline contained
      \ contains=textstageExpansion,textstageLonePercent,textstageTilde
syn region textstageString start=+\%(,\s*\|["']\s*\)\@<='+ end=+'\|$+ oneline contained
      \ contains=textstageExpansion,textstageLonePercent,textstageTilde
syn cluster textstageArgument contains=textstageLonePercent,textstageExpansion,
      \ textstageTilde,textstageNumber,textstageOperator,textstageToken,textstageVariable,
      \ textstageString

" Command letters (first column) and sub-letters (the character after the letter).
syn match textstageCommand "^[Q@0:CO_nW>N=AKgB5`42]"
syn match textstageSubLetter "\%(^[W>N=AKgB5`]\)\@<=."
" The numbers and texts after the sub-letter; banners and marquees have none.
syn match textstageArguments "\%(^[>N=AKg5`].\)\@<=.*$" contains=@textstageArgument
syn match textstageArguments "\%(^[42]\)\@<=.*$" contains=@textstageArgument
" @ writes its text through DOS as it is: a ~ stays a tilde, tokens are characters.
syn match textstageDosText "\%(^@\)\@<=.*$" contains=textstageExpansion,textstageLonePercent
" Jumps, calls and the default label name a label.
syn match textstageLabelName "\%(^B[ABC]\)\@<=.*$" contains=textstageExpansion,textstageLonePercent
" What the program never reads: the rest of Q and no-op lines, of W and BD lines.
syn match textstageIgnored "\%(^[Q0CO_n]\)\@<=.*$"
syn match textstageIgnored "\%(^\%(W\|BD\).\)\@<=.*$"

" Whole lines, defined last so that they win over a command letter in the first column.
syn match textstageLabel "^:[^ ]*" nextgroup=textstageIgnored
syn match textstageEnd "^QU.*$"
syn match textstageComment "^\\.*$"
" A comment that tells scriptrt --check which warnings are meant on the next line.
syn match textstageDirective "^\\\s*check:.*$"

hi def link textstageComment Comment
hi def link textstageDirective PreProc
hi def link textstageIgnored Comment
hi def link textstageEnd Keyword
hi def link textstageLabel Label
hi def link textstageLabelName Label
hi def link textstageCommand Statement
hi def link textstageSubLetter Type
hi def link textstageNumber Number
hi def link textstageOperator Operator
hi def link textstageToken Special
hi def link textstageVariable Identifier
hi def link textstageExpansion PreProc
hi def link textstageLonePercent Error
hi def link textstageTilde SpecialChar
hi def link textstageString String

let b:current_syntax = 'textstage'
let &cpo = s:cpo_save
unlet s:cpo_save
