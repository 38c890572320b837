// A script form whose memo holds one line of N letters, read from its file, made, shown and
// drawn as `ondatool script form --shot` does it: one word without a blank (the memo breaks it
// anywhere) and, for comparison, five-letter words of the same length (broken at the blanks),
// for N of 100,000, 400,000 and 1,000,000. The time grows with N, not with its square.

#include "BenchKit.h"
#include "ComponentStream.h"
#include "ScriptFormFile.h"
#include "ScriptFormView.h"
#include "Stream.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "script_view_bench";
    static char* argv[] = {name, nullptr};
    // Freed when the benchmarks are done, before Qt's own globals go.
    if (!QApplication::instance()) {
        auto* app = new QApplication(argc, argv);
        BenchKit::RunAtEnd([app] { delete app; });
    }
}

// The form file of a 200 x 100 form with a 100 x 100 memo holding the line.
QByteArray MemoFormBytes(const QString& line) {
    TStreamValue lines;
    lines.Type = TValueType::List;
    lines.Items = {TStreamValue::OfText(line)};
    TStreamObject memo;
    memo.ClassName = "TMemo";
    memo.Name = "M";
    memo.Properties = {{"Width", TStreamValue::OfInteger(100)},
                       {"Height", TStreamValue::OfInteger(100)},
                       {"Lines.Strings", lines}};
    TStreamObject form;
    form.ClassName = "TForm";
    form.Name = "Form1";
    form.Properties = {{"ClientWidth", TStreamValue::OfInteger(200)},
                       {"ClientHeight", TStreamValue::OfInteger(100)}};
    form.Children = {memo};
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(form);
    return FormFileBytes(stream.Bytes(), "FORM1");
}

// range(0): the letters; range(1): 1 for one word, 5 for words of five letters.
void BM_MemoWithOneLongLine(benchmark::State& state) {
    EnsureApplication();
    const qsizetype letters = state.range(0);
    const int word = int(state.range(1));
    QString line;
    line.reserve(letters);
    while (line.size() < letters)
        line += word == 1 ? QString(letters, QLatin1Char('x')) : QStringLiteral("xxxx ");
    line.truncate(letters);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("memo.form"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(MemoFormBytes(line)) < 0) {
            state.SkipWithError("cannot write the form file");
            return;
        }
    }
    int width = 0;
    for (auto _ : state) {
        std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(file);
        form->show();
        QCoreApplication::processEvents();
        width = form->grab().width();
    }
    if (width != 200) state.SkipWithError("the form was not drawn at its size");
}
BENCHMARK(BM_MemoWithOneLongLine)
    ->ArgNames({"letters", "word"})
    ->Args({100000, 1})
    ->Args({400000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 5})
    ->Args({400000, 5})
    ->Args({1000000, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
