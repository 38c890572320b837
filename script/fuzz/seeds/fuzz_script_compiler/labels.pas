label L; var x: Variant; begin x := [1, 'a', 2.5, True]; L: if VarIsArray(x) then x := 0 else goto L; end.
