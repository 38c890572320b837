function Ack(m, n: Integer): Integer; forward;
var calls: Integer;
function Ack(m, n: Integer): Integer;
begin
  calls := calls + 1;
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ack(m - 1, 1)
  else Result := Ack(m - 1, Ack(m, n - 1));
end;
procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
var x, y: Integer;
begin x := Ack(2, 3); y := calls; Swap(x, y); Result := IntToStr(x) + ' ' + IntToStr(y); end.
