package Zudadav;

import bookreader.Format;
import bookreader.ReaderMidlet;

/** Main class of the Vorn module's jars: "index.txt", texts with the length header, a cover. */
public class MEMIDlet extends ReaderMidlet {
    public MEMIDlet() {
        super(Format.VORN);
    }
}
