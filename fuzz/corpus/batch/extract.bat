echo off
md new
cd new
copy ..\OTHER.BAT . > NUL
pullfile C:\dark.gob A.BM B.BM
OTHER
dir /B *.* | sort > list.txt
type list.txt
del *.*
cd ..
deltree /Y new > NUL
