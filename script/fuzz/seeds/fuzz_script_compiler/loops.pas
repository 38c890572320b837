var i, s: Integer;
function F(a: Integer): Integer; begin Result := a * 2; end;
begin for i := 1 to 10 do s := s + F(i); Print(s); Result := Format('%d', [s]) end.
