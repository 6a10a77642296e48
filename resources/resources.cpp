// The resource bundle is registered by the objects AUTORCC generates for the
// .qrc files beside this one; this file only gives the library a source.
