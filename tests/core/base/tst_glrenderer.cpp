#include "base/glrenderer.h"

#include <QtTest>

class TestGlRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsInSoftware_data();
    void drawsInSoftware();
};

void TestGlRenderer::drawsInSoftware_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");

    // As Mesa and the drivers name themselves in GL_RENDERER.
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("zink over lavapipe") << "zink (llvmpipe (LLVM 15.0.6, 256 bits))" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("classic swrast") << "Software Rasterizer" << true;
    QTest::newRow("OpenSWR") << "SWR (LLVM 11.0.1, 256 bits)" << true;
    QTest::newRow("WSL without a graphics processor")
        << "D3D12 (Microsoft Basic Render Driver)" << true;
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    // AMD's name carries the LLVM that compiles its shaders.
    QTest::newRow("AMD")
        << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << false;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2" << false;
    QTest::newRow("VMware's adapter") << "SVGA3D; build: RELEASE;  LLVM;" << false;
    QTest::newRow("virgl") << "virgl (NVIDIA GeForce RTX 3070/PCIe/SSE2)" << false;
    QTest::newRow("WSL with one") << "D3D12 (NVIDIA GeForce RTX 3070)" << false;
    QTest::newRow("no OpenGL") << "" << false;
}

void TestGlRenderer::drawsInSoftware()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(GlRenderer::drawsInSoftware(renderer), software);
}

QTEST_APPLESS_MAIN(TestGlRenderer)
#include "tst_glrenderer.moc"
