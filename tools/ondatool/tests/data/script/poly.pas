begin
  SetPointArray(0, 0, 0);
  SetPointArray(1, 100, 0);
  SetPointArray(2, 100, 50);
  PolyLine(0, 3);
end.
