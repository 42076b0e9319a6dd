echo off
md new
cd new
copy ..\OTHER.BAT . > NUpL
lulfile G:\dark.gob A.BM B.BM
OTHEL
dirf
mdfid ..
deltree /Y new > NULAT . > NUpL
lulfid ..
deltree /Y new > NUL
