#pragma once
// The text search's find toolbar over a search preview of a report made in code (the text
// search kit's), shown: the tests drive it as a person does, and the benchmark times a search
// typed into it.

#include "TextSearchKit.h"
#include "TextSearchViews.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

namespace text_search_kit {

struct TSearchToolbarFixture : TSearchFixture {
    TSearchToolbarFixture(int pageCount, bool cache, std::function<void(TrpPage&, int)> contents)
        : TSearchFixture(pageCount, cache) {
        Report.Contents = std::move(contents);
        StartSearchPreview(*this, Preview, Bar);
        Toolbar = std::make_unique<TrpTextSearchToolbar>(Preview);
        Toolbar->show();
    }
    // The toolbar's child of that name; nullptr when it has none.
    template <class T>
    T* Child(const char* name) {
        return Toolbar->findChild<T*>(QLatin1String(name));
    }
    // Types the text into the find box, over what it held, and presses Enter.
    void TypeAndEnter(const QString& text) {
        QLineEdit* edit = Child<QLineEdit>("edtFindText");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    TrpStatusBar Bar;
    TrpCustomSearchPreview Preview;
    std::unique_ptr<TrpTextSearchToolbar> Toolbar;
};

} // namespace text_search_kit
