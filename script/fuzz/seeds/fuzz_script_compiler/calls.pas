var x: Variant; begin x := 1.5; SetHalParam('a', x); Result := GetHalParam('a') + Length('abc') end.
