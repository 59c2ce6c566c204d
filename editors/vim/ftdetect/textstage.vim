" textstage script sources: files whose names end in .script.
autocmd BufNewFile,BufRead *.script setfiletype textstage
