#pragma once
// A temporary program folder (config\QuotarisSys.ini lives there) and byte helpers for archives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "grafmint/BaseFigure.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "testing/TempFolder.h"
#include "tickvault/QuoteMng.h"

class DrawtoolsFolder : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories(PathOf("config"));
        CQuoteMng::m_strWorkPath = WinPath();
    }
    void TearDown() override
    {
        CQuoteMng::m_strWorkPath = CString();
        TempWorkFolder::TearDown();
    }
    std::string SysIni() { return ReadBytes(PathOf("config/QuotarisSys.ini")); }
    void WriteSysIni(const std::string& text) { WriteBytes(PathOf("config/QuotarisSys.ini"), text); }

    std::string Store(CBaseFigure& f)
    {
        {
            CFile file(u"figure.bin", CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            f.Serialize(ar);
        }
        return ReadBytes(PathOf("figure.bin"));
    }
    // Loads the bytes into the figure; false when the archive was refused.
    bool Load(CBaseFigure& f, const std::string& bytes)
    {
        WriteBytes(PathOf("load.bin"), bytes);
        try {
            CFile file(u"load.bin", CFile::modeRead);
            CArchive ar(&file, CArchive::load);
            f.Serialize(ar);
        } catch (CArchiveException* e) {
            e->Delete();
            return false;
        }
        return true;
    }
};

// Little-endian bytes as the archive writes them.
struct Bytes
{
    std::string s;
    Bytes& i32(int32_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        s.push_back(char(v));
        return *this;
    }
    Bytes& f64(double v)
    {
        s.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    Bytes& raw(const std::string& v)
    {
        s += v;
        return *this;
    }
    // The base part: locked flag, count, then index, value, date, time, flag per point.
    Bytes& base(bool locked, std::initializer_list<_VALUE_INDEX_CTRL_POINT> points)
    {
        u8(locked ? 1 : 0).i32(int32_t(points.size()));
        for (const auto& p : points)
            i32(p.index).i32(p.value).i32(p.date).i32(p.time).i32(p.flag);
        return *this;
    }
};
