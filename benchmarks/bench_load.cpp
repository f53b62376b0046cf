// Device-file load benchmark (run by hand: build/bin/bench_load [rounds]).
//
// Writes data.xml files of 2,000 devices in 200 groups and of 20,000
// devices in 2,000 groups (groups in a tree ten wide, devices spread over
// them), then times, in thread CPU time, the best of several rounds of:
// - a plain TinyXML parse of the file's bytes (the floor);
// - the device file's own load (XMLDeviceInfo::LoadFile: the strict checks,
//   the parse and the group index);
// - the data center's load built from the same pieces as the log-in's: the
//   load, the group tree walked group by group, every device read and
//   stored, the next free id.

#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <tinyxml.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The best time of each run over the rounds, the runs taking turns.
std::vector<double> BestAlternating(int rounds, const std::vector<std::function<void()>> &runs)
{
    std::vector<double> best(runs.size(), 1e30);
    for (int i = 0; i < rounds; ++i)
        for (size_t k = 0; k < runs.size(); ++k) {
            const double start = ThreadCpuSeconds();
            runs[k]();
            best[k] = std::min(best[k], ThreadCpuSeconds() - start);
        }
    return best;
}

// Group 1 is the root; group i > 1 hangs under group (i - 2) / 10 + 1.
QByteArray MakeDeviceFile(int devices, int groups)
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto *global = new TiXmlElement("GlobalID");
    global->SetAttribute("ID", devices + groups + 1);
    doc.LinkEndChild(global);
    auto *orgInfo = new TiXmlElement("OrgInfo");
    doc.LinkEndChild(orgInfo);
    std::vector<TiXmlElement *> org(size_t(groups) + 1, nullptr);
    for (int id = 1; id <= groups; ++id) {
        const int parent = id == 1 ? 0 : (id - 2) / 10 + 1;
        auto *e = new TiXmlElement("Org");
        e->SetAttribute("ID", id);
        e->SetAttribute("OrgID", parent);
        e->SetAttribute("OrgName", ("Group " + std::to_string(id)).c_str());
        (parent == 0 ? orgInfo : org[size_t(parent)])->LinkEndChild(e);
        org[size_t(id)] = e;
    }
    auto *deviceInfo = new TiXmlElement("DeviceInfo");
    doc.LinkEndChild(deviceInfo);
    for (int n = 0; n < devices; ++n) {
        const int id = groups + 1 + n;
        auto *e = new TiXmlElement("Device");
        e->SetAttribute("ID", id);
        e->SetAttribute("bIp", n % 4);
        e->SetAttribute("MAC", n % 4 == 2 ? ("SN-" + std::to_string(100000 + n)).c_str() : "");
        e->SetAttribute("DevName", ("Camera " + std::to_string(n)).c_str());
        e->SetAttribute("Adress", ("10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256)
                                   + "." + std::to_string(n % 256)).c_str());
        e->SetAttribute("Port", 37777);
        e->SetAttribute("UserName", "admin");
        e->SetAttribute("PassWord", "secret");
        e->SetAttribute("TotalChannel", 16);
        e->SetAttribute("DigitChannel", 16);
        e->SetAttribute("AlarmChannel", 4);
        e->SetAttribute("DevFac", 1);
        e->SetAttribute("DevType", n % 5);
        e->SetAttribute("OrgID", 1 + n % groups);
        deviceInfo->LinkEndChild(e);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);
    return QByteArray(printer.CStr(), int(printer.Size()));
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void LoadChildren(CDataCenter *dc, XMLDeviceInfo *store, ORG_INFO &group)
{
    std::vector<ORG_INFO> children;
    store->GetChildGroups(group.nID, children, false);
    for (ORG_INFO &child : children) {
        LoadChildren(dc, store, child);
        dc->StoreGroup(child);
        group.vecChildID.push_back(child.nID);
    }
}

// The data center's load of one device file; the number of devices stored.
int DataCenterLoad(const QByteArray &path)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    store->SetFullRecord(true);
    int stored = 0;
    if (store->LoadFile(path.constData()) == 0) {
        ORG_INFO root;
        if (store->GetFirstGroup(root) == 0) {
            LoadChildren(dc, store, root);
            dc->StoreGroup(root);
        }
        DEVICE_INFO d;
        for (int r = store->GetFirstDevice(d); r == 0; r = store->GetNextDevice(d)) {
            stored += dc->StoreDevice(d) ? 1 : 0;
            DeviceInfoClear(&d);
        }
        int next = 0;
        store->GetGlobalId(next);
    }
    CDataCenter::ReleaseInstance();
    return stored;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Large blocks stay with the process between rounds, so no round pays
    // for fresh pages that another did not.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    struct Size
    {
        int devices;
        int groups;
    };
    const Size sizes[] = {{2000, 200}, {20000, 2000}};
    std::printf("Device file load (thread CPU time, best of %d rounds taken in turn)\n", rounds);
    std::printf("%-16s %9s %12s %12s %8s %14s %8s %14s\n", "file", "bytes", "plain parse", "own load", "x plain",
                "data center", "x plain", "per device");
    double perDevice[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const Size s = sizes[k];
        const QByteArray bytes = MakeDeviceFile(s.devices, s.groups);
        const QString path = dir.filePath(QStringLiteral("data%1.xml").arg(s.devices));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const QByteArray utf8 = path.toUtf8();

        int stored = 0;
        const std::vector<double> best = BestAlternating(rounds, {
            [&] {
                const QByteArray data = ReadFile(path);
                TiXmlDocument doc;
                doc.Parse(data.constData(), nullptr, TIXML_ENCODING_UTF8);
                if (doc.Error())
                    std::abort();
            },
            [&] {
                XMLDeviceInfo store;
                store.SetFullRecord(true);
                if (store.LoadFile(utf8.constData()) != 0)
                    std::abort();
            },
            [&] { stored = DataCenterLoad(utf8); },
        });
        const double plain = best[0], own = best[1], center = best[2];
        if (stored != s.devices) {
            std::fprintf(stderr, "stored %d of %d devices\n", stored, s.devices);
            return 1;
        }
        perDevice[k] = center / s.devices;
        char label[48];
        std::snprintf(label, sizeof label, "%d / %d", s.devices, s.groups);
        std::printf("%-16s %9d %10.2fms %10.2fms %7.2fx %12.2fms %7.2fx %11.2f us\n", label, int(bytes.size()),
                    plain * 1e3, own * 1e3, own / plain, center * 1e3, center / plain, perDevice[k] * 1e6);
    }
    std::printf("data-center cost per device, 20,000 against 2,000: %.2fx\n", perDevice[1] / perDevice[0]);
    std::printf("(own load: XMLDeviceInfo::LoadFile; data center: that load, the group tree walked group by\n"
                "group, every device read and stored, the next free id)\n");
    return 0;
}
