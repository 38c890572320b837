type TForm1 = class(TForm)
  procedure ListBox1StartDrag(Sender: TObject; var DragObject: TObject);
  procedure ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: Integer; var Accept: Boolean);
  procedure ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);
  procedure ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);
end;
var Overs: Integer;
procedure TForm1.ListBox1StartDrag(Sender: TObject; var DragObject: TObject);
begin Print('start drag'); end;
procedure TForm1.ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: Integer; var Accept: Boolean);
begin
  Overs := Overs + 1;
  if State <> 2 then Print('over state ' + IntToStr(State));
  Accept := True;
end;
procedure TForm1.ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);
begin Print('dropped at ' + IntToStr(X) + ',' + IntToStr(Y) + ' after ' + IntToStr(Overs) + ' overs'); end;
procedure TForm1.ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);
begin if Target = nil then Print('ended nowhere') else Print('ended on target at ' + IntToStr(X) + ',' + IntToStr(Y)); end;
begin end.
