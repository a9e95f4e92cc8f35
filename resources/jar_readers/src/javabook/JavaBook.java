package javabook;

import bookreader.Format;
import bookreader.ReaderMidlet;

/** Main class of the JAVABOOK module's jars: string index without the leading "0". */
public class JavaBook extends ReaderMidlet {
    public JavaBook() {
        super(Format.JAVABOOK);
    }
}
