#pragma once
// The report engine's exceptions. They add nothing to their base: they let a caller tell the
// engine's failures apart. Texts are fixed English sentences that begin with the class and the
// operation that failed, or engine messages (with details behind them).

#include "OndaError.h"

class EZovovuZadaruvError : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// Page generation and output.
class EPrintError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// Data a pipeline cannot reach.
class EDataError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// An impossible layout value.
class EDesignError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// An invalid property value.
class EInvalidPropertyError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// A template that cannot be loaded, saved, or that is no template.
class ETemplateLoadError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
class ETemplateSaveError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
class EInvalidTemplateError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// Faults of the report outline.
class EOutlineError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// Background printing refused (this program never prints in the background).
class EBackgroundPrintError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
class EBackgroundPrintTimeoutError : public EBackgroundPrintError {
public:
    using EBackgroundPrintError::EBackgroundPrintError;
};
// Report parameters.
class EParameterError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
// The preview's text search (never started by this program).
class ESearchError : public EZovovuZadaruvError {
public:
    using EZovovuZadaruvError::EZovovuZadaruvError;
};
class ESearchPreviewError : public ESearchError {
public:
    using ESearchError::ESearchError;
};
class ESearchEngineError : public ESearchError {
public:
    using ESearchError::ESearchError;
};
class ESearchHighlightError : public ESearchError {
public:
    using ESearchError::ESearchError;
};
class ERichTextHighlightError : public ESearchError {
public:
    using ESearchError::ESearchError;
};
