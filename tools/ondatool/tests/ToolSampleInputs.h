#pragma once
// One sample input of each kind the tool reads, for the tests that run every command (their
// places come from the build: ONDATOOL_SAMPLE_INPUTS in this folder's CMakeLists).

#include <QString>

namespace {

const QString DataDir = QStringLiteral(ONDATOOL_DATA_DIR);
const QString House = QStringLiteral(ONDA_NETWORKS_DIR "/house.json");
const QString SampleEmf = QStringLiteral(ONDA_SAMPLE_EMF);
const QString SampleRtf = QStringLiteral(ONDA_SAMPLE_RTF);
const QString GoldenDrawing = QStringLiteral(ONDA_DRAWING_GOLDEN);
const QString SampleDxf = QStringLiteral(ONDA_DXF_FIXTURES "/r12.dxf");
const QString Report = QStringLiteral(ONDA_REPORTS_DIR "/pages-demo.json");
// A described report whose texts are saved into text files.
const QString TextReport = QStringLiteral(ONDA_REPORTS_DIR "/text-demo.json");
// A report definition in the text form (the text report's, saved).
const QString Definition = QStringLiteral(ONDA_SAMPLE_DEFINITION);
const QString Schema = QStringLiteral(ONDA_QMC_DATA "/basic.qmc");
const QString ConversionLibrary = QStringLiteral(ONDA_QMC_LIBRARY);
const QString Script = QStringLiteral(ONDA_SCRIPT_DIR "/empty.pas");
const QString PolyScript = QStringLiteral(ONDA_SCRIPT_DIR "/poly.pas");
const QString DemoForm = QStringLiteral(ONDA_SCRIPT_DIR "/demo.form");
const QString PluginDir = QStringLiteral(ONDA_PLUGIN_DIR);
const QString Catalogue = QStringLiteral(ONDA_CATALOGUE_DIR);

} // namespace
