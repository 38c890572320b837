type TForm1 = class(TForm)
  procedure Button1Click(Sender: TObject);
  procedure FormClose(Sender: TObject; var Action: Integer);
end;

procedure TForm1.Button1Click(Sender: TObject);
begin
  if Check1.Checked then
    Print(AnsiUpperCase(Edit1.Text))
  else
    Print(Edit1.Text);
end;

procedure TForm1.FormClose(Sender: TObject; var Action: Integer);
begin
  Print('closed');
  Action := caFree;
end;

begin
end.
